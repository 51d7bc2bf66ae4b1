#pragma once
// Every message box, question, timed message, input query, file or directory dialog and modal
// form of the program goes through this seam. The program installs the on-screen responder;
// tests install a scripted one that records each text and answers in turn.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QDialog;
class QPrinter;
class QWidget;

namespace platform {

enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

// Buttons of a message dialog (a set).
enum MsgDlgBtn : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
};

// Modal results.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
};

enum class DialogKind {
    Message,      // ShowMessage: text, OK
    Question,     // MessageDlg: text, type and buttons; answer is a modal result
    Timed,        // ShowTimedMessage: shown for a time (2 s unless told), nothing answered
    Input,        // InputQuery: caption, prompt, value; answer OK/Cancel and the value
    OpenFile,     // file to open: caption, directory, filter; answer a path or cancel
    SaveFile,     // file to save
    SelectDirectory,
    Modal,        // a form shown modally: its object name and a summary of what it shows
    Print,        // the print dialog for a printer, value the folder of a file it prints to: answer OK or Cancel
};

struct DialogRequest {
    DialogKind kind = DialogKind::Message;
    QString text;      // message text, prompt, or the form's summary
    QString caption;   // dialog caption, form name
    QString value;     // input default, initial directory or file name
    QString filter;    // file filter
    MsgDlgType type = MsgDlgType::Information;
    unsigned buttons = mbOK;
    QDialog *form = nullptr; // the modal form, for responders that fill it in
    // The window a message comes in front of (the one holding the field it is about; a timed
    // message is centred over it); without one it comes in front of the active window and of
    // every window that stays on top.
    QWidget *owner = nullptr;
    QPrinter *printer = nullptr; // the print dialog's printer (none when printing to a file or picture)
    int minPage = 0;             // the print dialog's pages minPage .. maxPage (0: no page choice)
    int maxPage = 0;
    bool stayOnTop = false;  // shown above every window (value: "left,top" when placed)
    uint32_t milliseconds = 0;  // how long a timed message is shown
    // File dialogs: initial file name, 1-based filter index, extension added to a name without
    // one, several files at once, and what a change of the selection reports while it is open.
    QString fileName;
    int filterIndex = 1;
    QString defaultExt;
    bool multiSelect = false;
    bool anyName = false;  // open: a typed name need not exist
    std::function<void(const QStringList &paths)> selectionChanged;
};

struct DialogAnswer {
    int result = mrOk;  // modal result; for input and file dialogs mrOk or mrCancel
    QString value;      // typed text or chosen path
    QStringList values; // the chosen paths of a multi-select dialog (value: the first)
    int fromPage = 0;   // print dialog with pages: the range chosen; 0: all pages
    int toPage = 0;
    int filterIndex = 0; // file dialogs: the 1-based filter chosen (0: the one offered)
};

class DialogResponder {
public:
    virtual ~DialogResponder() = default;
    virtual DialogAnswer respond(const DialogRequest &request) = 0;
    // Timed messages are only announced: nothing waits for an answer.
    virtual void announce(const DialogRequest &request) = 0;
};

// Installs a responder (tests); nullptr restores the on-screen one. Returns the previous one.
DialogResponder *SetDialogResponder(DialogResponder *responder);

void ShowMessage(const QString &text);
// owner: the window the message is about (see DialogRequest::owner).
int MessageDlg(const QString &text, MsgDlgType type, unsigned buttons, QWidget *owner = nullptr);
// A modal message that stays on top of every window; left and top < 0 keep the default position.
void ShowStayOnTopMessage(const QString &text, MsgDlgType type, unsigned buttons, int left, int top);
// Shown for milliseconds (2 s by default) while messages are pumped; left and top < 0 keep the
// default position.
void ShowTimedMessage(const QString &text, MsgDlgType type, unsigned buttons, int left, int top,
                      uint32_t milliseconds = 2000);
bool InputQuery(const QString &caption, const QString &prompt, QString &value);
// A file dialog. The filter is "Name|*.a;*.b|Other|*.c"; patterns match names whatever their
// case. dir is the initial directory, fileName the initial name.
struct FileDialogOptions {
    QString caption;
    QString dir;
    QString fileName;
    QString filter;
    int filterIndex = 1;
    QString defaultExt;            // without the dot
    QString requiredExt;           // save: appended unless the name ends in it (any case); no dot
    bool multiSelect = false;
    bool overwritePrompt = false;  // save: an existing file is replaced only when confirmed
    bool anyName = false;          // open: a typed name that does not exist is taken too
    // While the dialog is open: the paths selected now, after each change.
    std::function<void(const QStringList &paths)> selectionChanged;
};

// The chosen files in the dialog's order; empty when cancelled.
QStringList OpenFilesDialog(const FileDialogOptions &options);
// Same, with the 1-based filter chosen in the dialog (left as it is when cancelled).
QStringList OpenFilesDialog(const FileDialogOptions &options, int &chosenFilterIndex);
// The name to save under, with its default or required extension; empty when cancelled. With
// overwritePrompt an existing file of that name is only taken after "Yes" to "<path> already
// exists.\nDo you want to replace it?"; "No" shows the dialog again.
QString SaveFileDialog(const FileDialogOptions &options);
// Empty when cancelled.
QString OpenFileDialog(const QString &caption, const QString &dir, const QString &filter);
QString SaveFileDialog(const QString &caption, const QString &fileName, const QString &filter);
// The Qt form of a filter "Name|*.a;*.b|...": "Name (*.a *.b)", one entry per pair.
QStringList FileDialogNameFilters(const QString &filter);
QString SelectDirectory(const QString &caption, const QString &dir);
// The print dialog, caption "Print": the user picks and sets up the printer. False when cancelled.
// Printing to a file offers a file in fileFolder (the request's value) unless the printer has
// one already.
bool PrintDialog(QPrinter *printer, const QString &fileFolder);
// The print dialog offering the pages minPage .. maxPage: false when cancelled, else the pages to
// print in from .. to (all of them when the user chose all; a chosen range is kept inside them).
struct PrintPages {
    int minPage = 1;
    int maxPage = 1;
    int from = 1;
    int to = 1;
};
bool PrintDialog(QPrinter *printer, PrintPages &pages, const QString &fileFolder);
// Shows a form modally; summary tells the responder what the form shows. An OK that the form's
// check refuses (SetOkCheck) leaves it open, on screen and scripted alike.
int ShowModal(QDialog *form, const QString &summary = {});

// Refused input. A form's check runs on every OK and answers false after it refused a value
// with RefuseInput: the form then stays open on that field and nothing of it is applied.
void SetOkCheck(QDialog *form, std::function<bool()> check);
// True when the form has no check or its check passes.
bool OkCheckPasses(QDialog *form);
// What the OK button of such a form does: closes it with mrOk unless the check refuses.
void OkClick(QDialog *form);
// The keyboard back on a refused field (a grid cell: see Grid::refuseCell), then the message
// every refused typed value gets: a warning for 2 s over the field's window, in front of every
// window. Answers false, for the check that called it.
bool RefuseInput(QWidget *field, const QString &message);
// That warning alone, for a value refused where no field holds it: over the active window (at
// 400, 400 when no window of the program is active).
void ShowRefusal(const QString &message);

} // namespace platform
