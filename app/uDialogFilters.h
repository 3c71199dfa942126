// File-dialog filters written as "description|patterns|description|patterns", turned into Qt's form.
#pragma once

#include <string>

// "HTML Files (*.HTML, *.HTM)|*.HTML; *.HTM|All Files (*.*)|*.*" becomes
// "HTML Files (*.HTML *.HTM);;All Files (*)": each description without its own parenthesised list, followed
// by the patterns, separated by blanks; "*.*" is any file, as it was meant.
std::string QtFileFilter(const std::string &BarFilter);
