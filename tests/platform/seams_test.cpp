/*
 * Checks the platform layer that stands between the program and the window system: posted window
 * messages, a tick clock that tests drive by hand, waits and timers on that clock, dialog
 * functions that ScriptedDialogs answers from a script, timed messages, modal forms with an OK
 * check and their keys, message stacking above stay-on-top windows, and the print dialog's file.
 * Most tests create a DrivenClock. GetTickCount, Delay, ScheduleAfter and TickTimer then run on
 * its counter, which moves only as the code waits or calls advance. ScriptedDialogs records each
 * text shown and hands out its queued answers in turn.
 */
#include "platform/application.h"
#include "platform/dialogbuttons.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "platform/tickclock.h"
#include "platform/winmsg.h"
#include "scripted_dialogs.h"
#include "temp_workdir.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <optional>

namespace seams_test {

using namespace platform;

// Records each window message as message, wParam and lParam in arrival order and marks it handled;
// every other event goes on to QObject.
class MessageSink : public QObject {
public:
    std::vector<std::tuple<unsigned, WPARAM, LPARAM>> received;
    bool event(QEvent *e) override
    {
        if (const auto *m = AsWindowMessage(e)) {
            received.emplace_back(m->message, m->wParam, m->lParam);
            return true;
        }
        return QObject::event(e);
    }
};

TEST(WindowMessages, ArePostedAndDispatchedInOrderOnALaterTurn)
{
    MessageSink sink;
    PostMessage(&sink, WM_SCANREADY, 0, 1234);
    PostMessage(&sink, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, -7);
    // Posting delivers nothing at once. Both messages wait for the next turn of the event loop,
    // which processEvents gives, and they arrive in posting order.
    EXPECT_TRUE(sink.received.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(sink.received.size(), 2u);
    EXPECT_EQ(sink.received[0], std::make_tuple(WM_SCANREADY, WPARAM(0), LPARAM(1234)));
    EXPECT_EQ(sink.received[1], std::make_tuple(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, LPARAM(-7)));
}

TEST(TickClock, DelayRunsOnTheDrivenClockAndHandlesMessagesMeanwhile)
{
    DrivenClock clock(5000);
    MessageSink sink;
    std::vector<uint32_t> firedAt;
    // The callback fires at 5000 + 300 while Delay runs. The message it posts reaches the sink
    // within the same Delay, so Delay handles messages while it waits.
    ScheduleAfter(300, &sink, [&] {
        firedAt.push_back(GetTickCount());
        PostMessage(&sink, WM_SCANREADY, 0, 1);
    });
    Delay(2500);
    EXPECT_EQ(firedAt, std::vector<uint32_t>{5300});
    EXPECT_EQ(sink.received.size(), 1u);
    // Delay ends past its time, not at it. The next two tests fix the overshoot at one tick:
    // Delay(1000) ends 1001 ticks on, and Delay(0) one tick on.
    EXPECT_GT(GetTickCount() - 5000u, 2500u);
}

TEST(TickClock, WaitsSurviveTheWrapOfTheCounter)
{
    // The counter starts 256 ticks below its wrap, so Delay(1000) crosses the wrap. Unsigned
    // subtraction still gives the 1001 ticks elapsed, and WaitMilliseconds takes exactly its 500.
    DrivenClock clock(0xFFFFFF00u);
    Delay(1000);
    const uint32_t afterDelay = GetTickCount();
    EXPECT_EQ(afterDelay - 0xFFFFFF00u, 1001u);
    WaitMilliseconds(500);
    EXPECT_EQ(GetTickCount() - afterDelay, 500u);
}

TEST(TickClock, DelayZeroReturnsOnceTheCounterHasMoved)
{
    DrivenClock clock(10);
    Delay(0);
    EXPECT_EQ(GetTickCount(), 11u);
}

TEST(TickClock, CancelledAndOrphanedCallbacksDoNotRun)
{
    DrivenClock clock;
    int runs = 0;
    // The first callback is cancelled by its id, and the second's context object is destroyed
    // before it is due. So during advance(100) only the callback at 30 ticks runs.
    const auto id = ScheduleAfter(10, nullptr, [&] { ++runs; });
    CancelScheduled(id);
    {
        QObject context;
        ScheduleAfter(20, &context, [&] { ++runs; });
    }
    ScheduleAfter(30, nullptr, [&] { ++runs; });
    clock.advance(100);
    EXPECT_EQ(runs, 1);
}

TEST(TickClock, TimerTicksAtItsIntervalUntilDisabled)
{
    DrivenClock clock(0);
    TickTimer timer;
    std::vector<uint32_t> ticks;
    QObject::connect(&timer, &TickTimer::timeout, [&] { ticks.push_back(GetTickCount()); });
    timer.setInterval(200);
    timer.setEnabled(true);
    // With an interval of 200, advancing 650 ticks fires at 200, 400 and 600. After
    // setEnabled(false), 1000 more ticks fire none.
    clock.advance(650);
    timer.setEnabled(false);
    clock.advance(1000);
    EXPECT_EQ(ticks, (std::vector<uint32_t>{200, 400, 600}));
}

TEST(DialogSeam, ScriptedAnswersAreGivenInTurnAndTextsRecorded)
{
    DrivenClock clock;
    testsupport::ScriptedDialogs dialogs;
    // Each answer's key is a part of the text it answers, as "Overwrite" in "Overwrite file?".
    // InputQuery's answer carries the typed value, which replaces value on OK.
    dialogs.answer("Overwrite", mrNo).answer("Name", mrOk, "typed");
    EXPECT_EQ(MessageDlg("Overwrite file?", MsgDlgType::Confirmation, mbYes | mbNo), mrNo);
    QString value = "old";
    EXPECT_TRUE(InputQuery("Caption", "Name", value));
    EXPECT_EQ(value, "typed");
    const uint32_t before = GetTickCount();
    // The timed message has no queued answer, yet it still takes its two seconds on the driven
    // clock, and its text is recorded like the others.
    ShowTimedMessage("1x is not a valid value.", MsgDlgType::Warning, 0, 400, 400);
    EXPECT_GE(GetTickCount() - before, 2000u);
    EXPECT_EQ(dialogs.shown(), (QStringList{"Overwrite file?", "Name", "1x is not a valid value."}));
}

TEST(DialogSeam, CancelledInputKeepsTheValue)
{
    testsupport::ScriptedDialogs dialogs;
    dialogs.answer("Name", mrCancel, "ignored");
    QString value = "old";
    EXPECT_FALSE(InputQuery("Caption", "Name", value));
    EXPECT_EQ(value, "old");
}

TEST(DialogSeam, AStayOnTopMessageWaitsForItsAnswerAtItsPlace)
{
    testsupport::ScriptedDialogs dialogs;
    dialogs.answer("Memory").answer("Placed");
    // A stay-on-top message is asked for as a Question with stayOnTop set. Position -1, -1 gives
    // an empty value, and 10, 20 gives the text "10,20".
    ShowStayOnTopMessage("Memory is running short!", MsgDlgType::Information, mbOK, -1, -1);
    ShowStayOnTopMessage("Placed", MsgDlgType::Warning, mbOK, 10, 20);
    ASSERT_EQ(dialogs.requests().size(), 2u);
    for (const DialogRequest &r : dialogs.requests()) {
        EXPECT_EQ(r.kind, DialogKind::Question);
        EXPECT_TRUE(r.stayOnTop);
    }
    EXPECT_EQ(dialogs.requests()[0].value, "");
    EXPECT_EQ(dialogs.requests()[1].value, "10,20");
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST(DialogSeam, FileDialogsPassTheirOptionsAndReportTheSelectionBeforeTheAnswer)
{
    testsupport::ScriptedDialogs dialogs;
    QStringList seen;
    FileDialogOptions o;
    o.caption = "Select files";
    o.dir = "/data";
    // The filter lists a description and its patterns separated by |, two pairs here.
    // FileDialogNameFilters turns each pair into the Qt form, with spaces between the patterns.
    o.filter = "Graph - Scope Mode|*.roh;*.rohx|Graph - Irradiance Mode|*.irr";
    o.filterIndex = 2;
    o.multiSelect = true;
    o.selectionChanged = [&](const QStringList &paths) { seen = paths; };
    dialogs.answerFiles("Select files", {"/data/B.ROH", "/data/A.ROH"});
    // The files come back in the order answered, and selectionChanged saw the same list before
    // OpenFilesDialog returned.
    EXPECT_EQ(OpenFilesDialog(o), (QStringList{"/data/B.ROH", "/data/A.ROH"}));
    EXPECT_EQ(seen, (QStringList{"/data/B.ROH", "/data/A.ROH"}));
    const DialogRequest &r = dialogs.requests().back();
    EXPECT_EQ(r.value, "/data");
    EXPECT_EQ(r.filterIndex, 2);
    EXPECT_TRUE(r.multiSelect);

    // Cancelled after a selection: the preview was made, nothing is chosen.
    seen.clear();
    dialogs.answerFiles("Select files", {"/data/C.ROH"}, mrCancel);
    EXPECT_TRUE(OpenFilesDialog(o).isEmpty());
    EXPECT_EQ(seen, QStringList{"/data/C.ROH"});

    EXPECT_EQ(FileDialogNameFilters(o.filter),
              (QStringList{"Graph - Scope Mode (*.roh *.rohx)", "Graph - Irradiance Mode (*.irr)"}));
}

TEST(DialogSeam, SaveDialogAsksBeforeReplacingAFileWhateverItsCase)
{
    // The file on disk is REPORT.RTF, while the typed name is report, which the default extension
    // makes report.rtf. The question must come although the two names differ in case. The result
    // is the typed name with its extension, not the name on disk.
    testsupport::TempWorkDir dir;
    QFile existing(dir.file("REPORT.RTF"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    testsupport::ScriptedDialogs dialogs;
    FileDialogOptions o;
    o.caption = "Save report";
    o.defaultExt = "rtf";
    o.overwritePrompt = true;
    const QString typed = dir.file("report");
    const QString taken = typed + ".rtf";
    // No: the dialog comes again; Yes takes the name; a new name is taken without a question.
    dialogs.answer("Save report", mrOk, typed)
        .answer(taken + " already exists.\nDo you want to replace it?", mrNo)
        .answer("Save report", mrOk, typed)
        .answer("already exists", mrYes)
        .answer("Save report", mrOk, dir.file("new.rtf"))
        .answer("Save report", mrCancel);
    // The first call takes four answers: the name, No, the name again and Yes. The second takes a
    // new name with no question. The third is cancelled and returns an empty string.
    EXPECT_EQ(SaveFileDialog(o), taken);
    EXPECT_EQ(SaveFileDialog(o), dir.file("new.rtf"));
    EXPECT_EQ(SaveFileDialog(o), QString());

    o.overwritePrompt = false;
    dialogs.answer("Save report", mrOk, typed);
    EXPECT_EQ(SaveFileDialog(o), taken);
}

TEST(ApplicationObject, ReportsAnIOErrorThrownByAHandlerAndGoesOn)
{
    testsupport::ScriptedDialogs dialogs;
    dialogs.answer("File not found", mrOk);
    // Thrower throws EInOutError out of its message handler. The application shows the error's
    // text as a message, and processEvents returns, so the test goes on.
    class Thrower : public QObject {
    public:
        bool event(QEvent *e) override
        {
            if (AsWindowMessage(e))
                throw EInOutError("File not found: prefs.ini", 2);
            return QObject::event(e);
        }
    } thrower;
    PostMessage(&thrower, WM_SCANREADY, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.shown(), QStringList{"File not found: prefs.ini"});
}

TEST(TickClock, AdvanceNeverTurnsTimeBackAfterAWaitInsideACallback)
{
    DrivenClock clock(0);
    MessageSink sink;
    // The callback is due at tick 10 and waits 500 inside itself, which takes the clock to at
    // least 511. advance(100) must leave the clock there rather than set it back to 100.
    ScheduleAfter(10, nullptr, [&] {
        Delay(500);  // a handler that waits longer than the test advances
        PostMessage(&sink, WM_SCANREADY, 0, 0);
    });
    clock.advance(100);
    EXPECT_GT(clock.now(), 510u);
    EXPECT_EQ(sink.received.size(), 1u);
}

TEST(TickClock, MessagesPostedByAHandlerArriveBeforeAWaitMovesTimeOn)
{
    DrivenClock clock(0);
    uint32_t handledAt = 0;
    // The first message posts a second one from inside its handler, and the second records the
    // tick at which it was handled.
    class Poster : public QObject {
    public:
        uint32_t *at = nullptr;
        bool event(QEvent *e) override
        {
            if (const auto *m = AsWindowMessage(e)) {
                if (m->wParam == 0)
                    PostMessage(this, WM_SCANREADY, 1, 0);  // the next message at once
                else
                    *at = GetTickCount();
                return true;
            }
            return QObject::event(e);
        }
    } poster;
    poster.at = &handledAt;
    PostMessage(&poster, WM_SCANREADY, 0, 0);
    Delay(1000);
    // The second message is handled at tick 1 or earlier, so a message posted by a handler arrives
    // before Delay moves the clock any further.
    EXPECT_LE(handledAt, 1u);
}

// The on-screen timed message showing text, if one is visible.
QWidget *visibleTimedBox(const QString &text)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        for (const QLabel *label : w->findChildren<QLabel *>())
            if (w->isVisible() && label->text() == text)
                return w;
    return nullptr;
}

TEST(TimedMessage, ClosesAfterItsTimeOrByHandAndDoesNotAskForTheKeyboard)
{
    DrivenClock clock;
    const QString text = "abc is not a valid value.";
    QPointer<QWidget> seen;
    bool asksNotToBeActivated = false;
    // At tick 1000, halfway through the message's two seconds, the callback records the box and
    // whether it carries all three settings.
    ScheduleAfter(1000, nullptr, [&] {
        seen = visibleTimedBox(text);
        // What keeps the window system from giving it the keyboard (this test's platform
        // activates every window it shows).
        asksNotToBeActivated = seen && seen->testAttribute(Qt::WA_ShowWithoutActivating) &&
                               seen->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) &&
                               seen->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    });
    const uint32_t start = GetTickCount();
    ShowTimedMessage(text, MsgDlgType::Warning, 0, 400, 400);
    EXPECT_GE(GetTickCount() - start, 2000u);
    ASSERT_TRUE(seen) << "shown during its two seconds";
    EXPECT_EQ(seen->pos(), QPoint(400, 400));
    EXPECT_TRUE(asksNotToBeActivated);
    EXPECT_EQ(visibleTimedBox(text), nullptr) << "closed after its time";

    // Closed by hand (the window manager's close) after half a second.
    bool closed = false;
    // Closing the box half a second in ends ShowTimedMessage there. close returns true once the
    // box has accepted the close.
    ScheduleAfter(500, nullptr, [&] {
        if (QWidget *box = visibleTimedBox(text))
            closed = box->close();
    });
    ShowTimedMessage(text, MsgDlgType::Warning, 0, -1, -1);
    EXPECT_TRUE(closed);
    EXPECT_EQ(visibleTimedBox(text), nullptr);
}

TEST(TimedMessage, TheSameTextIsNotShownAgainWhileItIsOpen)
{
    DrivenClock clock;
    testsupport::ScriptedDialogs dialogs;
    // A scan handled during the message fails to read the same text, then another one.
    ScheduleAfter(300, nullptr, [] {
        ShowTimedMessage("x is not a valid value.", MsgDlgType::Warning, 0, 400, 400);
        ShowTimedMessage("y is not a valid value.", MsgDlgType::Warning, 0, 400, 400);
    });
    ShowTimedMessage("x is not a valid value.", MsgDlgType::Warning, 0, 400, 400);
    ShowTimedMessage("x is not a valid value.", MsgDlgType::Warning, 0, 400, 400);
    EXPECT_EQ(dialogs.shown(), (QStringList{"x is not a valid value.", "y is not a valid value.",
                                            "x is not a valid value."}));
}

TEST(TimedMessage, QuittingWithATimedMessageOpenEndsTheEventLoop)
{
    DrivenClock clock;
    // The main window closes while the message is up: the application quits (as the main block
    // does) and must not be held by the message box.
    QTimer::singleShot(0, [] {
        ScheduleAfter(500, nullptr, [] { QCoreApplication::quit(); });
        ShowTimedMessage("USB2 spectrometer detected at COM3. Reading settings from EEProm...",
                         MsgDlgType::Information, 0, 400, 400);
    });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });  // a quit that was refused
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST(TickClock, AWindowShownBeforeAWaitIsPaintedBeforeItStarts)
{
    class Counted : public QWidget {
    public:
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent *) override { ++paints; }
    } window;
    DrivenClock clock;
    int paintsAtTheWait = -1;
    window.resize(200, 100);
    // ShowPainted has painted the window at least once by the time it returns, so a wait that
    // starts next begins with the window painted.
    ShowPainted(&window);
    paintsAtTheWait = window.paints;
    EXPECT_GE(paintsAtTheWait, 1);
    // The wait keeps painting what changes meanwhile.
    ScheduleAfter(500, nullptr, [&] { window.update(); });
    // The update at 500 ticks is painted while Delay runs, so the count rises past the one taken
    // before the wait.
    Delay(1000);
    EXPECT_GT(window.paints, paintsAtTheWait);
}

// A form whose check refuses OK stays open: scripted, the next answer is asked for; on screen,
// its OK button closes it only once the check passes.
TEST(DialogSeam, AnOkTheFormsCheckRefusesLeavesTheFormOpen)
{
    DrivenClock clock;
    QDialog form;
    form.setObjectName("form");
    auto *field = new QLineEdit("abc", &form);
    field->setObjectName("field");
    int checks = 0;
    // The check counts its runs and accepts any text that parses as an int. Otherwise it calls
    // RefuseInput with the field and its message; the || means RefuseInput runs only for a
    // refusal.
    SetOkCheck(&form, [&] {
        ++checks;
        bool number = false;
        field->text().toInt(&number);
        return number || RefuseInput(field, field->text() + " is not a valid value.");
    });
    {
        testsupport::ScriptedDialogs dialogs;
        QString focused;
        // The empty key matches whatever is asked next. The then handler runs at a later request:
        // it records which widget has the focus, then makes the field a number.
        dialogs.answer("", mrOk);
        dialogs.then("", [&](const DialogRequest &r) {
            focused = r.form->focusWidget() ? r.form->focusWidget()->objectName() : QString();
            field->setText("12");
        });
        EXPECT_EQ(ShowModal(&form, "form"), mrOk);
        EXPECT_EQ(focused, "field");
        // A refused OK leads to the refusal's timed message and one more showing of the form. The
        // check runs twice, refusing abc and passing 12, and the refusal leaves the focus on the
        // field.
        EXPECT_EQ(dialogs.shown(), (QStringList{"form", "abc is not a valid value.", "form"}));
        EXPECT_EQ(checks, 2);
        EXPECT_EQ(dialogs.requests()[1].kind, DialogKind::Timed);
        // Cancel runs no check.
        dialogs.answer("", mrCancel);
        EXPECT_EQ(ShowModal(&form, "form"), mrCancel);
        EXPECT_EQ(checks, 2);
    }
    // On screen: OK refused, then taken.
    field->setText("x");
    bool openAfterRefusal = false;
    // Runs once the modal loop is up. OK with x is refused and leaves the form visible; OK with 7
    // then closes it with mrOk.
    QTimer::singleShot(0, [&] {
        OkClick(&form);
        openAfterRefusal = form.isVisible();
        field->setText("7");
        OkClick(&form);
    });
    // A guard bound to form: a form still open after ten seconds ends with mrAbort, which fails
    // the result check.
    QTimer::singleShot(10000, &form, [&] { form.done(mrAbort); });  // a form that never closed
    EXPECT_EQ(ShowModal(&form), mrOk);
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(field->text(), "7");
}

// Enter in an edit presses the button the form declares its default and no other (without one,
// nothing: not the first button, as Qt would); Enter on a button with the keyboard focus presses
// that button; Escape and the close box cancel. On screen and scripted alike.
TEST(DialogSeam, EnterPressesOnlyTheDeclaredDefaultAndEscapeAndTheCloseBoxCancel)
{
    enum Target { Edit, Cancel, CloseBox };
    struct Case {
        const char *what;
        bool okDefault;  // the form declares OK its default button
        Target target;
        Qt::Key key;
        int result;  // mrAbort: still open
    };
    const Case cases[] = {
        {"Enter in an edit, no default", false, Edit, Qt::Key_Return, mrAbort},
        {"Enter in an edit, OK the default", true, Edit, Qt::Key_Return, mrOk},
        {"keypad Enter in an edit, OK the default", true, Edit, Qt::Key_Enter, mrOk},
        {"Enter on Cancel, OK the default", true, Cancel, Qt::Key_Return, mrCancel},
        {"Escape in an edit", false, Edit, Qt::Key_Escape, mrCancel},
        {"the close box", false, CloseBox, Qt::Key_unknown, mrCancel},
    };
    for (const Case &c : cases) {
        for (const bool scripted : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (scripted ? ", scripted" : ", on screen"));
            QDialog form;
            auto *edit = new QLineEdit(&form);
            auto *start = new QPushButton("Start", &form);
            int starts = 0;
            QObject::connect(start, &QPushButton::clicked, [&starts] { ++starts; });
            // CloseButton makes a button that ends the form with the given result. OK is made the
            // default only in the cases that declare it.
            QPushButton *ok = CloseButton(&form, "OK", mrOk);
            QPushButton *cancel = CloseButton(&form, "Cancel", mrCancel);
            ok->setDefault(c.okDefault);
            auto *layout = new QVBoxLayout(&form);
            layout->addWidget(edit);
            layout->addWidget(start);
            layout->addLayout(ButtonRow({ok, cancel}));
            // For the close box, act closes the form through the window system; otherwise it
            // focuses its target and sends the key. A form still open after that is ended with
            // mrAbort, so ShowModal returns.
            const auto act = [&] {
                if (c.target == CloseBox) {
                    form.close();
                } else {
                    QWidget *target = c.target == Edit ? static_cast<QWidget *>(edit) : cancel;
                    target->setFocus();
                    QTest::keyClick(target, c.key);
                }
                if (form.isVisible())
                    form.done(mrAbort);
            };
            // Scripted, the then handler runs act when the form is asked for. On screen, a zero
            // timer runs it once the modal loop is running.
            std::optional<testsupport::ScriptedDialogs> dialogs;
            if (scripted)
                dialogs.emplace().then("", [&](const DialogRequest &) { act(); });
            else
                QTimer::singleShot(0, act);
            EXPECT_EQ(ShowModal(&form), c.result);
            // The Start button, neither default nor focused, is never pressed by Enter.
            EXPECT_EQ(starts, 0);
        }
    }
}

// A form with a close handler, as the windows that untick their menu item on closing have.
class ClosingForm : public QDialog {
public:
    bool closeHandlerRan = false;

protected:
    // Records that the close handler ran, then passes the event on to QDialog.
    void closeEvent(QCloseEvent *event) override
    {
        closeHandlerRan = true;
        QDialog::closeEvent(event);
    }
};

// A window shown beside the main window (not modal) closes on Escape as on its close box, through
// its close handler, which unticks its menu item.
TEST(DialogSeam, EscapeClosesAWindowThroughItsCloseHandlerAsItsCloseBoxDoes)
{
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape in an edit" : "the close box");
        ClosingForm window;
        auto *edit = new QLineEdit(&window);
        (new QVBoxLayout(&window))->addWidget(edit);
        window.show();
        edit->setFocus();
        if (escape)
            QTest::keyClick(edit, Qt::Key_Escape);
        else
            window.close();
        // Escape and the close box alike hide the window and run closeEvent.
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(window.closeHandlerRan);
    }
}

// On screen a message comes in front of the window it is about, and of every window that stays
// on top (the FWHM window, the closing window), which would otherwise cover it.
TEST(DialogSeam, AMessageComesInFrontOfItsWindowAndOfWindowsThatStayOnTop)
{
    QDialog onTop;
    onTop.setWindowFlag(Qt::WindowStaysOnTopHint);
    onTop.show();
    QWidget plain;
    plain.show();
    struct Seen {
        QWidget *parent = nullptr;
        bool stayOnTop = false;
    };
    // On the next turn of the event loop, which comes while MessageDlg's box is open, records the
    // box's parent and whether it stays on top, then closes it with Ok.
    const auto answerNextBox = [](Seen &seen) {
        QTimer::singleShot(0, [&seen] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = {box->parentWidget(), box->windowFlags().testFlag(Qt::WindowStaysOnTopHint)};
            box->done(QMessageBox::Ok);
        });
    };
    Seen owned, unowned;
    answerNextBox(owned);
    MessageDlg("Incorrect Input!", MsgDlgType::Error, mbOK, &onTop);
    EXPECT_EQ(owned.parent, &onTop);
    EXPECT_TRUE(owned.stayOnTop);

    answerNextBox(unowned);
    // Without an owner the box stays on top as well, in front of onTop, which is still showing.
    MessageDlg("Saving settings failed", MsgDlgType::Error, mbOK);
    EXPECT_TRUE(unowned.stayOnTop) << "in front of the window that stays on top";

    // A modal form (the error dialog) likewise, for as long as it is open.
    QDialog form;
    bool formOnTop = false;
    QTimer::singleShot(0, [&] {
        formOnTop = form.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        form.done(mrOk);
    });
    EXPECT_EQ(ShowModal(&form), mrOk);
    EXPECT_TRUE(formOnTop);
    // ShowModal gives the form the stay-on-top flag only while it is open and clears the flag when
    // it returns.
    EXPECT_FALSE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "as it was after";

    // With no stay-on-top window visible, a box owned by plain is parented to it but does not stay
    // on top.
    onTop.hide();
    answerNextBox(owned);
    MessageDlg("Plain", MsgDlgType::Information, mbOK, &plain);
    EXPECT_EQ(owned.parent, &plain);
    EXPECT_FALSE(owned.stayOnTop);
}

// On screen the print dialog's file to print to is offered in the folder given, under the name the
// dialog proposes; a file the printer has already stays.
TEST(DialogSeam, PrintingToAFileStartsInTheFolderGiven)
{
    QPrinter printer;
    // Opens the print dialog, with or without a page range. On the next turn of the event loop it
    // reads the dialog's filename field and rejects the dialog, so PrintDialog returns false and
    // the offered text is returned.
    const auto offered = [&printer](PrintPages *pages) {
        QString file;
        QTimer::singleShot(0, [&file] {
            auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("filename")))
                file = edit->text();
            dialog->reject();
        });
        const bool printed = pages ? PrintDialog(&printer, *pages, QStringLiteral("/data/run/"))
                                   : PrintDialog(&printer, QStringLiteral("/data/run/"));
        EXPECT_FALSE(printed);
        return file;
    };
    EXPECT_EQ(offered(nullptr), "/data/run/print.pdf");
    PrintPages pages{1, 3, 1, 3};
    EXPECT_EQ(offered(&pages), "/data/run/print.pdf");
    // A printer that already has an output file keeps it, and the folder passed in is not used.
    printer.setOutputFileName(QStringLiteral("/elsewhere/charts.pdf"));
    EXPECT_EQ(offered(nullptr), "/elsewhere/charts.pdf");
}

} // namespace seams_test
