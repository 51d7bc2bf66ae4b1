#pragma once
// The real program with two virtual instruments, and every form of the main block opened as a user
// opens it: what the sweeps over every form share.
#include "program_fixture.h"
#include "platform/dialogs.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <ostream>
#include <vector>

namespace formsweep {

// --- how a sweep reaches a form -----------------------------------------------------------------

struct FormCase {
    const char *name;  // the class the main block registers
    // What the user does to open it: a command of the main window, or the steps before it.
    std::function<void()> open;
    // What the user does in a modal form shown on the way to it; the answer that form ends with.
    std::function<int(QDialog &)> onTheWay = {};
    // The form declares a default button (it asks one thing, or confirms a choice): Enter in its
    // edit is that button. Exactly the forms that declare one say so here.
    bool enterIsDefault = false;
    // A window at work: Escape and the close box leave it open, saying so.
    bool staysWhileAtWork = false;
    // Set before the program starts (an instrument's memory).
    std::function<void()> beforeStart = {};
};

void PrintTo(const FormCase &c, std::ostream *out);

// A command of the main window, as its menu item or button gives it.
std::function<void()> command(const char *handler);
// Measuring on both instruments, with a dark and a reference saved.
void MeasureWithDarkAndReference();
// Lets ms of driven time pass with every message handled.
void pass(int ms);

// The program's applications registered, as its start does before the forms are made.
void RegisterApplications();
// Every form the program opens, with the way to it.
const std::vector<FormCase> &sweptForms();
// The forms nothing in the program opens, each with what makes it so.
const std::map<QString, const char *> &formsLeftOut();
// The way to the form of that class among sweptForms().
const FormCase &SweptCase(const QString &className);
// The two test runs share a sweep's cases out: the sanitizer build, where a start takes some five
// times as long, runs every third case, the plain build the others (QUINTELLE_FULL_SWEEP=1: every
// case in either). Whether case k is this build's.
bool CaseOfThisBuild(std::size_t k);

// --- what a form is made of ---------------------------------------------------------------------

// The class of a form (most have no meta-object of their own).
QString classOf(const QObject *object);
// The name a report gives a control: its own, or its holder's and its place there.
QString nameOf(const QWidget *w);
bool usable(const QWidget *w, const QWidget *form);
// The edits a user can type into and press Enter in.
std::vector<QPointer<QLineEdit>> editsOf(QWidget &form);
// The buttons that act when pressed (not the check boxes and choices).
std::vector<QAbstractButton *> actionButtonsOf(QWidget &form);
QWidget *shownWindowOf(const QString &className);
QStringList shownWindows();
// Every file of the settings folder and the folders in it, with its bytes.
std::map<QString, QByteArray> filesNow();
QStringList changedFiles(const std::map<QString, QByteArray> &before);

// Everything Cancel must leave as it was: the files, the windows shown, the runs.
struct Scene {
    std::map<QString, QByteArray> files = filesNow();
    QStringList windows = shownWindows();
    bool measuring;
    bool series;
    Scene();
};
QStringList differences(const Scene &before, const QString &form, bool files);

// How the form lies beyond the screen's free area: its frame out of it, or, unless maximised,
// a size that leaves no room for a frame and a title bar (8 x 32, as windows are fitted); empty
// when it lies whole within.
QString beyondScreen(const QWidget &form);

// The result a modal loop ends with once the form closed itself; Cancel while it is open.
int resultOf(QWidget &form);
QWidget *focusOf(QWidget &form);
QString textOf(const QAbstractButton *b);
// The button the form declares its default; empty without one.
QString defaultOf(QWidget &form);

// Shows the page of every tab control that holds w, the outermost first.
void bringForward(QWidget *w);
// Each page of each tab control (the steps that show it, giving its caption), the form itself
// first.
std::vector<std::function<QString()>> pagesOf(QWidget &form);

// --- the responder ------------------------------------------------------------------------------

// Answers the way to the form the sweep looks at, and every dialog while it is up: messages with
// OK, questions with No or Cancel, file dialogs and other forms with Cancel.
class SweepDialogs : public platform::DialogResponder {
public:
    SweepDialogs() : m_previous(platform::SetDialogResponder(this)) {}
    ~SweepDialogs() override { platform::SetDialogResponder(m_previous); }

    QString target;
    std::function<int(QDialog &)> onTarget;   // the form's modal loop while the sweep looks at it
    std::function<int(QDialog &)> onTheWay;   // a modal form before the target came
    std::function<void()> afterTheWay;        // looks for the target after each form on the way
    bool targetShown = false;
    bool targetModal = false;  // it came as a modal form
    QStringList asked;  // what was shown while the target was up
    QStringList shown;  // every text and form shown

    platform::DialogAnswer respond(const platform::DialogRequest &r) override;
    void announce(const platform::DialogRequest &r) override { shown << r.text; }

private:
    platform::DialogResponder *m_previous;
    int m_answers = 0;
};

// --- the program --------------------------------------------------------------------------------

// The program started in the current folder with the two virtual instruments of the sweeps;
// beforeStart runs once they are declared.
void StartProgram(const std::function<void()> &beforeStart = {});
// File, Exit: the program closed and its forms freed; what it told. Nothing once it is closed.
QStringList ExitProgram();
// The program closed (unless it is) and started again in the same folder (the instruments stay),
// meanwhile run between the two; what it told on the way.
QStringList StartAgain(const std::function<void()> &meanwhile = {});
// Presses the form's shown, enabled button of that text (its '&' left out); false when it has
// none.
bool Press(QWidget &form, const QString &text);
// Opens the form of c as the user does, answers the dialogs meanwhile, and runs what on it while
// it is up: a modal form inside its modal loop, which ends with the answer what gives; a window
// is closed afterwards unless what closed it. afterward runs once the form's command has taken
// its answer (for a window: at once). False when the form did not open.
bool VisitForm(const FormCase &c, SweepDialogs &answers, const std::function<int(QWidget &)> &what,
               const std::function<void()> &afterward = {});

// The program started with two virtual instruments, the form of the case reached as a user does.
class SweptForm : public testsupport::ProgramFixture, public ::testing::WithParamInterface<FormCase> {
protected:
    void SetUp() override;

    QString name() const { return QString::fromLatin1(GetParam().name); }
    bool mainWindow() const { return name() == QLatin1String("TForm1"); }

    // VisitForm with the case's form.
    bool visit(const std::function<int(QWidget &)> &what, const std::function<void()> &afterward = {});
    QString m_notOpened;           // why the last visit found no form
    bool m_opened = false;         // a visit found it before
    SweepDialogs *m_answers = nullptr;  // the answers of the visit under way
    QStringList m_asked;           // what the last visit showed while its form was up
};

} // namespace formsweep
