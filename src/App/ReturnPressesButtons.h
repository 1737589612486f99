#pragma once

// Return presses the focused button. Qt Quick's buttons, switches and check boxes take only Space,
// so Return would pass up to whatever holds a default action (a sheet's "Preserve & Clean", say)
// and start what the focused "Cancel" was meant to refuse. Installed on the application, this turns
// Return and Enter on a focused, enabled button into the Space press a button understands: the
// button is pressed as a click presses it, and nothing above it sees the key. With no button
// focused (a text field, a list) the key goes on as before, to the default action.
namespace ReturnPressesButtons {

// Installs the filter on the running application once; later calls do nothing.
void install();

} // namespace ReturnPressesButtons
