#pragma once

#include <QString>

// Buttons as assistive tools use them. A Qt Quick button's accessibility "Press" action, which
// screen readers and other tools send, reports success and does nothing in Qt 6.4: here it presses
// the button as a click does (a disabled button stays unpressed). A button named by a text with a
// mnemonic ("&File", "Preserve && Clean…") is read without the ampersands.
namespace AccessibleButtons {

// Installs the accessibility factory that fits each button the first time an assistive tool asks
// about it. Qt Quick installs its own when its library loads; this one, installed later, is asked
// first.
void install();

// The text as read aloud: "&File" reads "File", "A && B" reads "A & B".
QString withoutMnemonic(const QString& text);

} // namespace AccessibleButtons
