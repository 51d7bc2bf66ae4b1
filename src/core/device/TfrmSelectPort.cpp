/*
 * Builds the dialog offered when no spectrometer answered: four radio options with ids 0..3 in one
 * button group, and a serial port list shown only while option 1 is checked. Each show resets to
 * option 0 with the list hidden and empty. Clicking an option runs rgInitClick, which fills the
 * list from the platform's serial ports and selects the saved COM number. OK goes through the
 * platform's check, which asks CheckPortChosen before closing. The first instance created becomes
 * frmSelectPort and clears it when destroyed.
 */
#include "core/device/TfrmSelectPort.h"

#include "platform/dialogs.h"
#include "platform/kr4107/serialports.h"
#include "state/global.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace core {

TfrmSelectPort *frmSelectPort = nullptr;

TfrmSelectPort::TfrmSelectPort(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectPort"));
    setWindowTitle(QStringLiteral("Select Port"));
    auto *layout = new QVBoxLayout(this);
    // The dialog keeps the size of what it shows: the port list comes and goes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new QLabel(QStringLiteral("No spectrometer found."), this));
    layout->addWidget(new QLabel(QStringLiteral("Select one of the options below, then click OK or press Enter"), this));
    auto *box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("rgInit"));
    auto *boxLayout = new QVBoxLayout(box);
    rgInit = new QButtonGroup(this);
    // Button ids equal the indices into m_options, so FormCreate's text table, setItemIndex and
    // itemIndex all share one numbering.
    for (int i = 0; i < 4; ++i) {
        auto *option = new QRadioButton(box);
        rgInit->addButton(option, i);
        boxLayout->addWidget(option);
        m_options.push_back(option);
    }
    layout->addWidget(box);
    lblSerial = new QLabel(QStringLiteral("Select RS-232 port:"), this);
    lblSerial->setObjectName(QStringLiteral("lblSerial"));
    lbSerial = new QListWidget(this);
    lbSerial->setObjectName(QStringLiteral("lbSerial"));
    lbSerial->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(lblSerial);
    layout->addWidget(lbSerial);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    layout->addWidget(btnOK);
    connect(btnOK, &QPushButton::clicked, this, [this] { platform::OkClick(this); });
    platform::SetOkCheck(this, [this] { return CheckPortChosen(); });
    connect(rgInit, &QButtonGroup::idClicked, this, [this] { rgInitClick(); });
    FormCreate();
    if (!frmSelectPort)
        frmSelectPort = this;
}

TfrmSelectPort::~TfrmSelectPort()
{
    if (frmSelectPort == this)
        frmSelectPort = nullptr;
}

void TfrmSelectPort::FormCreate()
{
    const char *options[] = {
        "Retry to establish communication through USB",
        "Retry to establish communication through RS-232 or Bluetooth",
        "Run Quintelle in simulation mode",
        "Close Quintelle",
    };
    for (int i = 0; i < 4; ++i)
        m_options[static_cast<std::size_t>(i)]->setText(QString::fromLatin1(options[i]));
    // resetOptions touches the port list and its label, so FormCreate must run after the
    // constructor has made them.
    resetOptions();
}

void TfrmSelectPort::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmSelectPort::FormShow()
{
    resetOptions();
}

void TfrmSelectPort::resetOptions()
{
    setItemIndex(0);
    lbSerial->hide();
    lblSerial->hide();
    lbSerial->clear();
}

int TfrmSelectPort::itemIndex() const
{
    // QButtonGroup gives -1 here when no option is checked.
    return rgInit->checkedId();
}

void TfrmSelectPort::setItemIndex(int index)
{
    // An index with no button, anything outside 0..3, leaves the checked option as it was.
    if (QAbstractButton *b = rgInit->button(index))
        b->setChecked(true);
}

void TfrmSelectPort::rgInitClick()
{
    // Only option 1, the RS-232 or Bluetooth retry, shows the port list. Choosing it again refills
    // the list from the ports present now, and switching away empties it.
    const bool serial = itemIndex() == 1;
    lblSerial->setVisible(serial);
    lbSerial->setVisible(serial);
    if (serial)
        kiesprtstring();
    else
        lbSerial->clear();
}

bool TfrmSelectPort::CheckPortChosen()
{
    // Every option but the serial retry passes at once. The serial retry passes only with a port
    // selected; otherwise the result of RefuseInput on the list is returned.
    if (itemIndex() != 1 || !lbSerial->selectedItems().isEmpty())
        return true;
    return platform::RefuseInput(lbSerial, QStringLiteral("Select an RS-232 port, then click OK"));
}

int TfrmSelectPort::PortNumber(const QString &entry, int previous)
{
    bool ok = false;
    // Takes the two characters after the three-character prefix, trimmed: "COM7" gives 7, "COM12"
    // gives 12, and "COM123" also gives 12. Two characters that are no number return previous.
    const int n = entry.mid(3, 2).trimmed().toInt(&ok);
    return ok ? n : previous;
}

void TfrmSelectPort::kiesprtstring()
{
    lbSerial->clear();
    int number = 0;
    for (const platform::SerialPort &port : platform::SerialPorts()) {
        lbSerial->addItem(port.name);
        // Because an entry without a number keeps the number of the entry before it, that entry
        // can match too. The last matching row becomes the current one.
        number = PortNumber(port.name, number);
        if (number == global.ComPortNumber)
            lbSerial->setCurrentRow(lbSerial->count() - 1);
    }
}

} // namespace core
