#include "platform/dialogs.h"

#include "platform/tickclock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <optional>

#include <algorithm>

namespace platform {

namespace {

QMessageBox::Icon iconFor(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning: return QMessageBox::Warning;
    case MsgDlgType::Error: return QMessageBox::Critical;
    case MsgDlgType::Information: return QMessageBox::Information;
    case MsgDlgType::Confirmation: return QMessageBox::Question;
    case MsgDlgType::Custom: break;
    }
    return QMessageBox::NoIcon;
}

std::optional<QStyle::StandardPixmap> pixmapFor(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning: return QStyle::SP_MessageBoxWarning;
    case MsgDlgType::Error: return QStyle::SP_MessageBoxCritical;
    case MsgDlgType::Information: return QStyle::SP_MessageBoxInformation;
    case MsgDlgType::Confirmation: return QStyle::SP_MessageBoxQuestion;
    case MsgDlgType::Custom: break;
    }
    return std::nullopt;
}

QString titleFor(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning: return QStringLiteral("Warning");
    case MsgDlgType::Error: return QStringLiteral("Error");
    case MsgDlgType::Information: return QStringLiteral("Information");
    case MsgDlgType::Confirmation: return QStringLiteral("Confirm");
    case MsgDlgType::Custom: break;
    }
    return QStringLiteral("Quintelle");
}

struct ButtonMap {
    unsigned button;
    QMessageBox::StandardButton standard;
    int result;
};
constexpr ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},       {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},          {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort}, {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore}, {mbAll, QMessageBox::YesToAll, mrAll},
};

// Where a dialog goes: in front of its owner's window, else of the modal form or window that is
// active; and above every window that stays on top (the FWHM window, the closing window), which
// would otherwise cover it.
struct DialogFront {
    QWidget *parent = nullptr;
    bool stayOnTop = false;
};

DialogFront frontFor(const DialogRequest &r, const QWidget *self)
{
    DialogFront front;
    front.parent = r.owner ? r.owner->window() : QApplication::activeModalWidget();
    if (!front.parent)
        front.parent = QApplication::activeWindow();
    if (front.parent == self)
        front.parent = nullptr;
    front.stayOnTop = r.stayOnTop;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == self || !w->isVisible() || !w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            continue;
        front.stayOnTop = true;
        if (!front.parent)
            front.parent = w;
    }
    return front;
}

// The box belongs to the window it stands in front of, which may go while it is open.
QPointer<QMessageBox> makeBox(const DialogRequest &r)
{
    const DialogFront front = frontFor(r, nullptr);
    QPointer<QMessageBox> box = new QMessageBox(iconFor(r.type), titleFor(r.type), r.text, {}, front.parent);
    QMessageBox::StandardButtons set;
    for (const auto &b : kButtons)
        if (r.buttons & b.button)
            set |= b.standard;
    box->setStandardButtons(set);
    if (front.stayOnTop)
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // Its place: "left,top" in the request's value.
    if (r.value.contains(','))
        box->move(r.value.section(',', 0, 0).toInt(), r.value.section(',', 1, 1).toInt());
    return box;
}

// A form shown modally: above the windows that stay on top while it is open.
int execForm(const DialogRequest &r)
{
    QDialog *form = r.form;
    const bool raised = frontFor(r, form).stayOnTop && !form->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (raised)
        form->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const int result = form->exec();
    if (raised)
        form->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    return result;
}

// The check a form runs on OK, kept as a child of the form.
class OkCheckHolder : public QObject {
public:
    explicit OkCheckHolder(QDialog *form, std::function<bool()> check)
        : QObject(form), m_check(std::move(check))
    {
        setObjectName(QStringLiteral("OkCheck"));
    }
    bool passes() const { return !m_check || m_check(); }
    void set(std::function<bool()> check) { m_check = std::move(check); }

private:
    std::function<bool()> m_check;
};

OkCheckHolder *okCheckOf(QDialog *form)
{
    return dynamic_cast<OkCheckHolder *>(form->findChild<QObject *>(QStringLiteral("OkCheck"), Qt::FindDirectChildrenOnly));
}

// A message at left, top ("left,top" in the value; both >= 0, else the default place).
DialogRequest placedMessage(DialogKind kind, const QString &text, MsgDlgType type, unsigned buttons, int left, int top)
{
    DialogRequest r;
    r.kind = kind;
    r.text = text;
    r.type = type;
    r.buttons = buttons;
    if (left >= 0 && top >= 0)
        r.value = QStringLiteral("%1,%2").arg(left).arg(top);
    return r;
}

// Centres the box over the window, kept inside the free area of the window's screen. The box's
// frame is taken to be as wide as the window's.
void placeOver(QWidget &box, const QWidget &window)
{
    box.adjustSize();
    QRect placed(QPoint(), box.size() + window.frameGeometry().size() - window.size());
    placed.moveCenter(window.frameGeometry().center());
    if (const QScreen *screen = window.screen()) {
        const QRect free = screen->availableGeometry();
        placed.moveLeft(std::clamp(placed.left(), free.left(), std::max(free.left(), free.right() + 1 - placed.width())));
        placed.moveTop(std::clamp(placed.top(), free.top(), std::max(free.top(), free.bottom() + 1 - placed.height())));
    }
    box.move(placed.topLeft());
}

// A timed message: a window of its own (a message box without buttons refuses every close, the
// application's quit included, and takes the focus when shown). It closes by hand, and asks the
// window system not to activate it, so that the edit being typed in keeps the keyboard.
class TimedMessage : public QDialog {
public:
    explicit TimedMessage(const DialogRequest &r)
    {
        setWindowTitle(titleFor(r.type));
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setWindowFlag(Qt::WindowStaysOnTopHint);
        setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        setModal(false);
        auto *layout = new QGridLayout(this);
        if (const auto icon = pixmapFor(r.type)) {
            const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
            auto *picture = new QLabel(this);
            picture->setPixmap(style()->standardIcon(*icon, nullptr, this).pixmap(size, size));
            layout->addWidget(picture, 0, 0, Qt::AlignTop);
        }
        auto *text = new QLabel(r.text, this);
        text->setTextFormat(Qt::PlainText);
        layout->addWidget(text, 0, 1);
        QDialogButtonBox::StandardButtons set;
        for (const auto &b : kButtons)
            if (r.buttons & b.button)
                set |= QDialogButtonBox::StandardButton(int(b.standard));
        if (set) {
            auto *buttons = new QDialogButtonBox(set, this);
            buttons->setFocusPolicy(Qt::NoFocus);
            for (QAbstractButton *button : buttons->buttons())
                button->setFocusPolicy(Qt::NoFocus);
            connect(buttons, &QDialogButtonBox::clicked, this, &QDialog::close);
            layout->addWidget(buttons, 1, 0, 1, 2);
        }
    }
};
// An open or save dialog on the screen. The selection is reported whenever it changes; only
// files count, folders are browsed.
DialogAnswer screenFileDialog(const DialogRequest &r)
{
    const bool save = r.kind == DialogKind::SaveFile;
    QFileDialog dialog(nullptr, r.caption, r.value);
    // One dialog on every desktop: the name filters then match whatever the case of the names.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save || r.anyName ? QFileDialog::AnyFile
                                         : r.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const QStringList filters = FileDialogNameFilters(r.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.value(std::clamp(r.filterIndex, 1, int(filters.size())) - 1));
    }
    if (!r.fileName.isEmpty())
        dialog.selectFile(r.fileName);
    if (r.selectionChanged) {
        auto report = [&dialog, &r] {
            QStringList files;
            for (const QString &path : dialog.selectedFiles())
                if (QFileInfo(path).isFile())
                    files << path;
            r.selectionChanged(files);
        };
        // The file name text follows every change of the selection.
        if (auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            QObject::connect(name, &QLineEdit::textChanged, &dialog, report);
        else
            QObject::connect(&dialog, &QFileDialog::currentChanged, &dialog, report);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {mrCancel, {}, {}};
    const QStringList chosen = dialog.selectedFiles();
    return {mrOk, chosen.first(), chosen, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
}

// The print dialog's file to print to, which it would propose in the home folder: the name it
// proposes, in folder. A file the printer has already stays.
void offerPrintFile(QPrintDialog &dialog, const QString &folder)
{
    auto *file = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
    if (!file || folder.isEmpty() || !dialog.printer()->outputFileName().isEmpty())
        return;
    const QString name = QFileInfo(file->text()).fileName();
    file->setText(QDir(folder).filePath(name.isEmpty() ? QStringLiteral("print.pdf") : name));
}

class ScreenResponder : public DialogResponder {
public:
    DialogAnswer respond(const DialogRequest &r) override
    {
        switch (r.kind) {
        case DialogKind::Message:
        case DialogKind::Question: {
            QPointer<QMessageBox> box = makeBox(r);
            const auto clicked = static_cast<QMessageBox::StandardButton>(box->exec());
            delete box.data();
            for (const auto &b : kButtons)
                if (b.standard == clicked)
                    return {b.result, {}, {}};
            return {mrCancel, {}, {}};
        }
        case DialogKind::Input: {
            bool ok = false;
            const QString v = QInputDialog::getText(nullptr, r.caption, r.text, QLineEdit::Normal,
                                                    r.value, &ok);
            return {ok ? mrOk : mrCancel, v, {}};
        }
        case DialogKind::OpenFile:
        case DialogKind::SaveFile:
            return screenFileDialog(r);
        case DialogKind::SelectDirectory: {
            const QString d = QFileDialog::getExistingDirectory(nullptr, r.caption, r.value);
            return {d.isEmpty() ? mrCancel : mrOk, d, {}};
        }
        case DialogKind::Modal:
            return {r.form ? execForm(r) : mrCancel, {}, {}};
        case DialogKind::Print: {
            if (!r.printer)
                return {mrCancel, {}, {}};
            QPrintDialog dialog(r.printer);
            offerPrintFile(dialog, r.value);
            if (r.maxPage > 0) {
                dialog.setMinMax(r.minPage, r.maxPage);
                dialog.setOption(QAbstractPrintDialog::PrintPageRange);
                r.printer->setPrintRange(QPrinter::AllPages);
            }
            DialogAnswer answer{dialog.exec() == QDialog::Accepted ? mrOk : mrCancel, {}, {}};
            if (r.maxPage > 0 && r.printer->printRange() == QPrinter::PageRange) {
                answer.fromPage = r.printer->fromPage();
                answer.toPage = r.printer->toPage();
            }
            return answer;
        }
        case DialogKind::Timed:
            break;
        }
        return {mrCancel, {}, {}};
    }

    void announce(const DialogRequest &r) override
    {
        auto *box = new TimedMessage(r);
        if (r.owner)
            placeOver(*box, *r.owner->window());
        else if (r.value.contains(','))
            box->move(r.value.section(',', 0, 0).toInt(), r.value.section(',', 1, 1).toInt());
        ShowPainted(box);
        m_open.insert(r.text, box);
    }

    // Closes the timed message of that text unless it was closed by hand already.
    void closeTimed(const QString &text)
    {
        if (QPointer<QDialog> box = m_open.take(text))
            box->close();
    }

private:
    QHash<QString, QPointer<QDialog>> m_open;  // the texts of open timed messages are distinct
};

ScreenResponder &screen()
{
    static ScreenResponder responder;
    return responder;
}

DialogResponder *g_responder = nullptr;

DialogResponder &current()
{
    return g_responder ? *g_responder : screen();
}

} // namespace

DialogResponder *SetDialogResponder(DialogResponder *responder)
{
    DialogResponder *previous = g_responder;
    g_responder = responder;
    return previous;
}

void ShowMessage(const QString &text)
{
    DialogRequest r;
    r.kind = DialogKind::Message;
    r.text = text;
    current().respond(r);
}

int MessageDlg(const QString &text, MsgDlgType type, unsigned buttons, QWidget *owner)
{
    DialogRequest r;
    r.kind = DialogKind::Question;
    r.text = text;
    r.type = type;
    r.buttons = buttons;
    r.owner = owner;
    return current().respond(r).result;
}

void ShowStayOnTopMessage(const QString &text, MsgDlgType type, unsigned buttons, int left, int top)
{
    DialogRequest r = placedMessage(DialogKind::Question, text, type, buttons, left, top);
    r.stayOnTop = true;
    current().respond(r);
}

namespace {

// Shows the timed message of the request for its milliseconds while messages are pumped.
void showTimed(const DialogRequest &r)
{
    // A message already up (a handler run during its wait failed the same way) is not shown again.
    static QStringList open;
    if (open.contains(r.text))
        return;
    open.append(r.text);
    struct Closer {
        QString text;
        DialogResponder *responder;
        ~Closer()
        {
            open.removeOne(text);
            if (responder == &screen())
                screen().closeTimed(text);
        }
    };
    DialogResponder &responder = current();
    responder.announce(r);
    const Closer closer{r.text, &responder};
    Delay(r.milliseconds);
}

// The refusal's box: a warning for 2 s over the window that refused, at 400, 400 when none is
// known.
void showRefusal(const QString &message, QWidget *window)
{
    DialogRequest r = placedMessage(DialogKind::Timed, message, MsgDlgType::Warning, 0, 400, 400);
    r.owner = window;
    r.milliseconds = 2000;
    showTimed(r);
}

} // namespace

void ShowTimedMessage(const QString &text, MsgDlgType type, unsigned buttons, int left, int top, uint32_t milliseconds)
{
    DialogRequest r = placedMessage(DialogKind::Timed, text, type, buttons, left, top);
    r.milliseconds = milliseconds;
    showTimed(r);
}

bool InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    DialogRequest r;
    r.kind = DialogKind::Input;
    r.caption = caption;
    r.text = prompt;
    r.value = value;
    const DialogAnswer a = current().respond(r);
    if (a.result != mrOk)
        return false;
    value = a.value;
    return true;
}

static DialogRequest fileRequest(DialogKind kind, const FileDialogOptions &o)
{
    DialogRequest r;
    r.kind = kind;
    r.caption = o.caption;
    r.text = o.caption;
    r.value = o.dir;
    r.fileName = o.fileName;
    r.filter = o.filter;
    r.filterIndex = o.filterIndex;
    r.defaultExt = o.defaultExt;
    r.multiSelect = o.multiSelect;
    r.anyName = o.anyName;
    r.selectionChanged = o.selectionChanged;
    return r;
}

QStringList FileDialogNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        filters << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}

QStringList OpenFilesDialog(const FileDialogOptions &options)
{
    int chosenFilterIndex = options.filterIndex;
    return OpenFilesDialog(options, chosenFilterIndex);
}

QStringList OpenFilesDialog(const FileDialogOptions &options, int &chosenFilterIndex)
{
    const DialogAnswer a = current().respond(fileRequest(DialogKind::OpenFile, options));
    if (a.result != mrOk)
        return {};
    chosenFilterIndex = a.filterIndex > 0 ? a.filterIndex : options.filterIndex;
    QStringList chosen = a.values.isEmpty() && !a.value.isEmpty() ? QStringList{a.value} : a.values;
    if (!options.multiSelect && chosen.size() > 1)
        chosen = chosen.mid(0, 1);
    return chosen;
}

// An existing file of that name, whatever the case of the name.
static bool fileExists(const QString &path)
{
    if (QFileInfo::exists(path))
        return true;
    const QFileInfo info(path);
    const QStringList names = info.dir().entryList(QDir::Files | QDir::Hidden | QDir::System);
    return std::any_of(names.begin(), names.end(),
                       [&](const QString &name) { return name.compare(info.fileName(), Qt::CaseInsensitive) == 0; });
}

QString SaveFileDialog(const FileDialogOptions &options)
{
    const DialogRequest r = fileRequest(DialogKind::SaveFile, options);
    for (;;) {
        const DialogAnswer a = current().respond(r);
        if (a.result != mrOk || a.value.isEmpty())
            return {};
        QString path = a.value;
        if (!options.defaultExt.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += u'.' + options.defaultExt;
        if (!options.requiredExt.isEmpty() &&
            QFileInfo(path).suffix().compare(options.requiredExt, Qt::CaseInsensitive) != 0)
            path += u'.' + options.requiredExt;
        if (!options.overwritePrompt || !fileExists(path))
            return path;
        if (MessageDlg(path + QStringLiteral(" already exists.\nDo you want to replace it?"), MsgDlgType::Warning,
                       mbYes | mbNo) == mrYes)
            return path;
    }
}

QString OpenFileDialog(const QString &caption, const QString &dir, const QString &filter)
{
    FileDialogOptions o;
    o.caption = caption;
    o.dir = dir;
    o.filter = filter;
    return OpenFilesDialog(o).value(0);
}

QString SaveFileDialog(const QString &caption, const QString &fileName, const QString &filter)
{
    FileDialogOptions o;
    o.caption = caption;
    o.fileName = fileName;
    o.filter = filter;
    return SaveFileDialog(o);
}

QString SelectDirectory(const QString &caption, const QString &dir)
{
    FileDialogOptions o;
    o.caption = caption;
    o.dir = dir;
    const DialogAnswer a = current().respond(fileRequest(DialogKind::SelectDirectory, o));
    return a.result == mrOk ? a.value : QString();
}

namespace {

DialogRequest printRequest(QPrinter *printer, const QString &fileFolder)
{
    DialogRequest r;
    r.kind = DialogKind::Print;
    r.caption = QStringLiteral("Print");
    r.text = r.caption;
    r.value = fileFolder;
    r.printer = printer;
    return r;
}

} // namespace

bool PrintDialog(QPrinter *printer, const QString &fileFolder)
{
    return current().respond(printRequest(printer, fileFolder)).result == mrOk;
}

bool PrintDialog(QPrinter *printer, PrintPages &pages, const QString &fileFolder)
{
    DialogRequest r = printRequest(printer, fileFolder);
    r.minPage = pages.minPage;
    r.maxPage = pages.maxPage;
    const DialogAnswer answer = current().respond(r);
    if (answer.result != mrOk)
        return false;
    if (answer.fromPage <= 0 && answer.toPage <= 0) {
        pages.from = pages.minPage;
        pages.to = pages.maxPage;
    } else {
        pages.from = std::max(answer.fromPage, pages.minPage);
        pages.to = std::min(answer.toPage, pages.maxPage);
    }
    return true;
}

int ShowModal(QDialog *form, const QString &summary)
{
    DialogRequest r;
    r.kind = DialogKind::Modal;
    r.form = form;
    r.caption = form ? form->objectName() : QString();
    r.text = summary;
    // A form rejected (Escape, the close box) is cancelled.
    const auto modalResult = [](int result) { return result == QDialog::Rejected ? int(mrCancel) : result; };
    if (&current() == &screen())
        return modalResult(current().respond(r).result);
    // A scripted answer: the form is shown (its show handlers run) while the script answers; an OK
    // its check refuses leaves it open for the next answer. A form that closes itself while the
    // script acts on it (a button, a key) gives its own result.
    if (form)
        form->show();
    std::optional<int> closed;
    // However the answers end (a responder may throw to give up the command), the form is put
    // away and its watch goes with this call: a later close of the form must not write into it.
    struct Watch {
        QDialog *form;
        QMetaObject::Connection connection;
        ~Watch()
        {
            QObject::disconnect(connection);
            if (form)
                form->hide();
        }
    } watch{form, {}};
    if (form)
        watch.connection = QObject::connect(form, &QDialog::finished, form, [&closed](int result) { closed = result; });
    int result = current().respond(r).result;
    while (form && !closed && result == mrOk && !OkCheckPasses(form))
        result = current().respond(r).result;
    result = modalResult(closed.value_or(result));
    if (form)
        form->setResult(result);
    return result;
}

void SetOkCheck(QDialog *form, std::function<bool()> check)
{
    if (OkCheckHolder *holder = okCheckOf(form))
        holder->set(std::move(check));
    else
        new OkCheckHolder(form, std::move(check));
}

bool OkCheckPasses(QDialog *form)
{
    const OkCheckHolder *holder = okCheckOf(form);
    return !holder || holder->passes();
}

void OkClick(QDialog *form)
{
    if (OkCheckPasses(form))
        form->done(mrOk);
}

bool RefuseInput(QWidget *field, const QString &message)
{
    if (field) {
        field->setFocus(Qt::OtherFocusReason);
        if (auto *edit = qobject_cast<QLineEdit *>(field))
            edit->selectAll();
    }
    showRefusal(message, field ? field->window() : QApplication::activeWindow());
    return false;
}

void ShowRefusal(const QString &message)
{
    showRefusal(message, QApplication::activeWindow());
}

} // namespace platform
