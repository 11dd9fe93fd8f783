// Edits that take digits only from the keyboard, for counts such as pulses.
// Text set by the program or pasted is left as it is; the apply step scans
// its leading number.
#pragma once

class QLineEdit;

void AcceptDigitsOnly(QLineEdit* edit);
