/*
 * Registers its first instance in ExttrigF and clears the pointer when that instance is destroyed.
 */
#include "core/acquisition/TExttrigF.h"

namespace core {

TExttrigF *ExttrigF = nullptr;

TExttrigF::TExttrigF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExttrigF"));
    setWindowTitle(QStringLiteral("External Trigger Setting"));
    if (!ExttrigF)
        ExttrigF = this;
}

TExttrigF::~TExttrigF()
{
    if (ExttrigF == this)
        ExttrigF = nullptr;
}

} // namespace core
