// The one message box of the program.
#pragma once

// A modal message box without owner: the text, the caption and one OK button. Its loop
// delivers timer ticks while it is open. The message goes to the standard error as well.
void MessageBox(const char* text, const char* caption);
