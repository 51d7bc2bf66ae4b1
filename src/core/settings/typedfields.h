#pragma once
// Typed values of a form's edits taken at its OK: a value the program cannot use is refused in
// the form (platform::RefuseInput) with the message every refused value gets, naming its range.
#include <QString>

#include <cstdint>

class QLineEdit;

namespace core {

// A whole number within least .. most; else refused. False when refused.
bool TakeTypedWholeNumber(QLineEdit *edit, int64_t least, int64_t most, int64_t &value);
// A number a float holds; else refused. False when refused.
bool TakeTypedSingle(QLineEdit *edit, double &value);
// A number a float holds and within least .. most (range names them as the message shows them);
// else refused. False when refused.
bool TakeTypedNumber(QLineEdit *edit, double least, double most, const QString &range, double &value);
// The upper end of a range typed above its lower end; else refused, naming the lower end.
bool TakeUpperEnd(QLineEdit *upper, double lower, double value);

} // namespace core
