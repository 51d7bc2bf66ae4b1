#pragma once
// Lists compared as one text each, readable when they differ.
#include <QStringList>
#include <string>

namespace testsupport {

inline std::string Lines(const QStringList &list)
{
    return list.join("\n| ").toStdString();
}

} // namespace testsupport
