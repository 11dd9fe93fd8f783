// Names for assistive tools: every input of a window is announced by the text
// the user sees beside it, so screen readers and black-box test tools find it.
#pragma once

class QLabel;
class QWidget;

// Gives every edit, drop-down list, spin box, slider and list below `root`
// that has no accessible name yet the text of its buddy label (accelerator
// marks removed); one without a label gets the caption of the nearest group
// box around it, or else the window's caption. Buttons and check boxes keep
// their captions, which Qt announces by itself.
void NameInputsAfterLabels(QWidget* root);

// Pairs `label` with `input` (the label's accelerator moves the focus there)
// and names the input after the label's text.
void SetBuddy(QLabel* label, QWidget* input);
