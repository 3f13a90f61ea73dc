#include "BelvaneApp/ExportDestinationChooser.h"

namespace belvane {

ExportDestinationChooser::~ExportDestinationChooser() = default;

} // namespace belvane
