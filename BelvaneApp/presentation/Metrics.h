#pragma once

#include <QSize>

// The views' spacings, insets and sizes in pixels, named by what they are
// for. A view takes its numbers from here, so two views that mean the same
// gap show the same gap.
namespace belvane::metrics {

// Gaps between the items of a row or a column, tightest first.
inline constexpr int lineGap = 2;            // a title and the line under it
inline constexpr int dialogTitleGap = 3;     // a dialog's title and the file it names
inline constexpr int hintGap = 4;            // a field and its hint; a badge's symbol and text
inline constexpr int captionGap = 5;         // a caption and the control under it
inline constexpr int symbolGap = 6;          // a symbol and its text; the buttons of a stack
inline constexpr int compactControlGap = 7;  // small controls side by side: zoom, spinner, workflow steps
inline constexpr int itemGap = 8;            // the lines of a status column; the actions of a card
inline constexpr int stackGap = 9;           // the rows of a stacked arrangement
inline constexpr int controlGap = 10;        // the controls of a row
inline constexpr int groupGap = 12;          // the groups of a panel
inline constexpr int sectionGap = 14;        // the inspector's sections; a dialog's symbol and its text
inline constexpr int wideGap = 16;           // the least gap between a row's two ends; a dialog's blocks
inline constexpr int cardGap = 18;           // the source cards side by side; a dialog's paragraphs
inline constexpr int welcomeGap = 24;        // the blocks of the welcome screen

// Insets: the room between an area's edge and what it holds.
inline constexpr int panelInset = 20;              // a panel's sides in the window
inline constexpr int compactPanelInset = 14;       // a panel's sides in the narrow, low window
inline constexpr int panelInsetY = 12;             // a panel's top and bottom
inline constexpr int compactPanelInsetY = 8;       // the same in a low window
inline constexpr int stackedPanelInsetY = 11;      // a panel's top and bottom in the narrow column
inline constexpr int compactStackedPanelInsetY = 7;
inline constexpr int waveformTopInset = 16;        // above the waveform
inline constexpr int compactWaveformTopInset = 10;
inline constexpr int narrowCompactWaveformTopInset = 9;
inline constexpr int inspectorInset = 16;
inline constexpr int welcomeInset = 24;
inline constexpr int dialogInset = 22;
inline constexpr int questionInset = 20;           // a question dialog's top and sides
inline constexpr int questionBottomInset = 16;
inline constexpr int placeholderInset = 20;        // the waveform's placeholder
inline constexpr int cardInset = 12;               // a framed group, the hand-off guide, the input choice
inline constexpr int sourceCardInset = 18;
inline constexpr int statementInset = 14;          // the consent dialog's statement box
inline constexpr int transportInsetX = 14;         // the transport's capsule
inline constexpr int transportInsetY = 9;
inline constexpr int badgeInsetX = 9;              // the privacy badge
inline constexpr int badgeInsetY = 5;
inline constexpr int stepCardInset = 9;            // a step of the hand-off guide
inline constexpr int iconInset = 7;                // the clear icon inside a time field
inline constexpr int scrollMargin = 12;            // kept above and below a widget scrolled into view
inline constexpr int windowMargin = 24;            // kept between a dialog and its screen's edge

// Corner radii.
inline constexpr double buttonRadius = 5;
inline constexpr double waveformRadius = 10;
inline constexpr double overviewRadius = 7;
inline constexpr double overviewViewportRadius = 4;
inline constexpr int sourceCardRadius = 12;

// The window and its layouts.
inline constexpr QSize defaultWindowSize{1080, 720};
inline constexpr QSize minimumWindowContent{760, 540};
inline constexpr int regularWidthThreshold = 1000; // from here the inspector stands beside the waveform
inline constexpr int compactHeightThreshold = 620; // below this the panels draw closer together
inline constexpr int inspectorWidth = 320;
// The waveform's least and ideal height, by layout.
struct DetailHeights {
    int least;
    int ideal;
};
inline constexpr DetailHeights detailHeights{180, 290};
inline constexpr DetailHeights compactDetailHeights{130, 190};
inline constexpr DetailHeights narrowCompactDetailHeights{118, 145};
inline constexpr QSize startupFailureMinimumSize{620, 420};

// Symbols and spinners, square.
inline constexpr int recordDotSymbol = 9;          // the recording's red dot
inline constexpr int tinySymbol = 12;              // a chevron between steps; a spinner in a status line
inline constexpr int smallSymbol = 14;             // beside a note or a small button's text
inline constexpr int regularSymbol = 16;           // beside body text; a spinner beside its text
inline constexpr int sectionSymbol = 20;           // beside a heading
inline constexpr int stepBadgeSize = 22;           // the number of a hand-off step
inline constexpr int largeSymbol = 28;             // a dialog's or a source card's symbol
inline constexpr int questionSymbol = 40;
inline constexpr int heroSymbol = 42;              // the welcome screen's
inline constexpr int failureSymbol = 48;           // the start-up failure's
inline constexpr int workflowStepCircle = 20;

// Controls.
inline constexpr int largeControlHeight = 32;       // the inspector's export buttons
inline constexpr int timeFieldNarrowestWidth = 96;
inline constexpr int timeFieldIdealWidth = 108;
inline constexpr int timeFieldWidestWidth = 126;
inline constexpr int boundaryPickerWidth = 150;
inline constexpr int durationRingSize = 72;
inline constexpr int readoutMinimumWidth = 76;      // the transport's time
inline constexpr QSize analysisProgressSize{88, 6}; // in the document header
inline constexpr int timelineDividerHeight = 52;
inline constexpr int bottomRowDividerHeight = 24;
inline constexpr int zoomSliderWidth = 112;
inline constexpr int overviewHeight = 42;
inline constexpr int overviewMinimumWidth = 220;
inline constexpr int levelMeterWidth = 150;
inline constexpr int sourceCardMinimumContentHeight = 126;
inline constexpr int sourceCardMinimumContentWidth = 120;
inline constexpr int sourceCardPreferredDetailWidth = 210;
inline constexpr int stepCardMinimumHeight = 54;

// Dialogs and the welcome column.
inline constexpr int questionTextMinimumWidth = 340;
inline constexpr int questionTextMaximumWidth = 420;
inline constexpr int outputChooserMinimumWidth = 420;
inline constexpr int consentDialogWidth = 520;
inline constexpr int handoffDialogWidth = 700;
inline constexpr int welcomeColumnWidth = 940;
inline constexpr int welcomeCardsWidth = 840;
inline constexpr int welcomeSubtitleWidth = 550;
inline constexpr int welcomeErrorWidth = 480;

} // namespace belvane::metrics
