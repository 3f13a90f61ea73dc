/*
 * Defines the interface's virtual destructor outside the header, so its virtual table needs only
 * one home.
 */
#include "BelvaneApp/viewmodel/ExportDestinationChooser.h"

namespace belvane {

ExportDestinationChooser::~ExportDestinationChooser() = default;

} // namespace belvane
