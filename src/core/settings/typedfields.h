#pragma once
// Typed values of a form's edits taken at its OK: a value the program cannot use is refused in
// the form (platform::RefuseInput) with the message every refused value gets, naming its range.
#include <QString>

#include <cstdint>

class QLineEdit;

namespace core {

// A whole number within least .. most; else refused. False when refused.
bool TakeTypedWholeNumber(QLineEdit *edit, int64_t least, int64_t most, int64_t &value);
// A number a float holds, also as its settings file writes it (kit::AsWritten); else refused.
// False when refused. value holds the value in use: an edit still showing its display text
// (kit::FormatValue, which rounds) keeps it.
bool TakeTypedSingle(QLineEdit *edit, double &value);
// A number a float holds, taken as that float (kit::ToSingle: one that rounds to the largest float,
// that float), for a field that keeps the float; else refused. False when refused. An edit
// showing the display text of value keeps it, as above.
bool TakeTypedFloat(QLineEdit *edit, double &value);
// A number a float holds and within least .. most (range names them as the message shows them);
// else refused. False when refused. An edit showing the display text of value keeps it, as above.
bool TakeTypedNumber(QLineEdit *edit, double least, double most, const QString &range, double &value);
// The ends of a range, the upper above the lower; else the end just typed is refused, naming the
// other: the lower end when only it was edited, else the upper.
bool TakeRangeInOrder(QLineEdit *lowerEdit, QLineEdit *upperEdit, double lower, double upper);

} // namespace core
