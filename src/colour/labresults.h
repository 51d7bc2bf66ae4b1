#pragma once
// The L*a*b* chart's results file: a text file of one header and one line per saved colour.
#include <QString>

namespace colour {

// Rewrites the file with the header line and an empty line.
void WriteLabResultsHeader(const QString &fileName);

} // namespace colour
