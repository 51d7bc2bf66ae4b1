// Every form of the program, opened as a user opens it on a 1280 x 800 screen with two virtual
// instruments: Enter in an edit presses no action button and closes nothing (a form that asks one
// thing takes it as OK); Escape and the close box are Cancel, which applies nothing; the form lies
// whole on the screen at its first opening, on every page and with every choice that shows more,
// and a click in a settings form neither resizes it nor moves its buttons.
#include "formsweep_support.h"

#include "irradiance/TirrSettingsForm.h"
#include "mainwindow/window/mainblock.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLayout>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <optional>
#include <set>

namespace formsweep_test {

using namespace formsweep;

class FormSweep : public SweptForm {
protected:
    // Escape or the close box on the form as it opens: it closes as Cancel, leaving the windows
    // shown and the runs as they were, and for a modal form the files too (a window may keep its
    // settings as it closes); a window at work stays, saying so. Where the form lies as it opens
    // goes to placed.
    void expectCancel(const char *how, const std::function<void(QWidget &)> &give, QString *placed = nullptr)
    {
        std::optional<Scene> before;
        QStringList after;
        bool stayed = false;
        bool modal = false;
        ASSERT_TRUE(visit(
            [&](QWidget &form) {
                QCoreApplication::processEvents();
                modal = m_answers->targetModal;
                if (placed)
                    *placed = beyondScreen(form);
                before.emplace();
                give(form);
                stayed = form.isVisible();
                return resultOf(form);
            },
            [&] {
                if (before)
                    after = differences(*before, name(), modal);
            }))
            << how << ": " << m_notOpened.toStdString();
        if (GetParam().staysWhileAtWork) {
            EXPECT_TRUE(stayed && !m_asked.isEmpty()) << how << " closed it at work, or left it without a word";
            m_asked.clear();
        } else {
            EXPECT_FALSE(stayed) << how << " left it open";
        }
        EXPECT_TRUE(after.isEmpty()) << how << ": " << after.join("; ").toStdString();
    }

    // Enter in each edit (each opening goes on where the last was closed); the faults seen.
    QStringList pressEnterInEachEdit()
    {
        std::set<QString> done;
        QStringList faults;
        for (bool more = true; more;) {
            more = false;
            const bool opened = visit([&](QWidget &form) {
                QCoreApplication::processEvents();
                if (done.empty() && !defaultOf(form).isEmpty() != GetParam().enterIsDefault)
                    faults << (GetParam().enterIsDefault ? QStringLiteral("no button is the form's default")
                                                         : QStringLiteral("the form's default is ") + defaultOf(form));
                if (auto *irr = dynamic_cast<irradiance::TirrSettingsForm *>(&form))
                    irr->UnlockTabs();
                for (const auto &page : pagesOf(form)) {
                    page();
                    // Enter may rebuild controls: each is held by a guard.
                    for (const QPointer<QLineEdit> &edit : editsOf(form)) {
                        if (!edit)
                            continue;
                        const QString edited = nameOf(edit);
                        if (!edit->isVisible() || !edit->isEnabled() || !done.insert(edited).second)
                            continue;
                        more = true;
                        const QStringList seen = pressEnter(form, *edit);
                        if (!seen.isEmpty())
                            faults << edited + QStringLiteral(": ") + seen.join(", ");
                        if (!form.isVisible())
                            return resultOf(form);
                    }
                }
                return resultOf(form);
            });
            // A form closed by Enter may not come back the same way: that fault is told.
            if (!opened) {
                if (done.empty())
                    faults << m_notOpened;
                break;
            }
        }
        return faults;
    }

    // Enter in one edit: the buttons it pressed, a close, the files it changed. A form that asks
    // one thing may take it as its OK.
    QStringList pressEnter(QWidget &form, QLineEdit &edit)
    {
        QStringList pressed;
        std::vector<QMetaObject::Connection> connections;
        for (QAbstractButton *b : actionButtonsOf(form))
            connections.push_back(
                QObject::connect(b, &QAbstractButton::clicked, [&pressed, b] { pressed << textOf(b); }));
        const QString ok = defaultOf(form);
        const auto files = filesNow();
        edit.setFocus(Qt::OtherFocusReason);
        QTest::keyClick(&edit, Qt::Key_Return);
        QCoreApplication::processEvents();
        for (const auto &connection : connections)
            QObject::disconnect(connection);
        QStringList seen;
        if (GetParam().enterIsDefault) {
            pressed.removeAll(ok);
            if (!pressed.isEmpty())
                seen << QStringLiteral("pressed ") + pressed.join(", ");
            return seen;
        }
        if (!pressed.isEmpty())
            seen << QStringLiteral("pressed ") + pressed.join(", ");
        if (!form.isVisible())
            seen << QStringLiteral("closed the form");
        const QStringList changed = changedFiles(files);
        if (!changed.isEmpty())
            seen << QStringLiteral("changed ") + changed.join(", ");
        return seen;
    }

    // The form on every page, with every check box that is off switched on and each choice made
    // (the one that shows most kept): each state in which it does not lie whole on the screen, and
    // each click that resized it or moved a button shown before and after (the controls a click
    // shows take room kept for them).
    struct Use {
        QStringList beyond;
        QStringList reflowed;
    };
    Use useEveryChoice()
    {
        QStringList beyond;
        QStringList reflowed;
        const bool opened = visit([&](QWidget &form) {
            std::optional<Placement> last;
            const auto measure = [&](const QString &state, bool clicked) {
                QCoreApplication::processEvents();
                const Placement now = placementOf(form);
                // A window beside the main window may take the size of what it shows (the FOS
                // chart's two sides); a settings form keeps room for the controls a choice shows.
                if (clicked && last && m_answers->targetModal) {
                    const QString moved = movedSince(*last, now);
                    if (!moved.isEmpty())
                        reflowed << state + QStringLiteral(": ") + moved;
                }
                last = now;
                QString where = beyondScreen(form);
                // What its layout needs at least, whatever size the window has taken.
                const QSize needed = form.layout() ? form.layout()->minimumSize() : QSize();
                const QSize room = form.screen()->availableGeometry().size() - QSize(8, 32);
                if (where.isEmpty() && (needed.width() > room.width() || needed.height() > room.height()))
                    where = QStringLiteral("its controls need %1 x %2").arg(needed.width()).arg(needed.height());
                if (!where.isEmpty())
                    beyond << state + QStringLiteral(": ") + where;
            };
            if (auto *irr = dynamic_cast<irradiance::TirrSettingsForm *>(&form))
                irr->UnlockTabs();
            measure(QStringLiteral("as opened"), false);
            for (const auto &page : pagesOf(form)) {
                const QString caption = page();
                if (!form.isVisible())
                    break;
                measure(QStringLiteral("page ") + caption, false);
                // Twice: a choice may show boxes, and a box choices.
                for (int round = 0; round < 2 && form.isVisible(); ++round) {
                    // A click may rebuild controls: each is held by a guard.
                    for (const QPointer<QCheckBox> &box : guarded(form.findChildren<QCheckBox *>()))
                        if (box && form.isVisible() && box->isVisible() && box->isEnabled() && !box->isChecked()) {
                            box->click();
                            measure(QStringLiteral("page %1, \"%2\" on").arg(caption, box->text()), true);
                        }
                    for (const auto &choices : choicesOf(form)) {
                        QPointer<QRadioButton> most;
                        qsizetype shown = -1;
                        for (const QPointer<QRadioButton> &choice : choices) {
                            if (!choice || !form.isVisible() || !choice->isVisible() || !choice->isEnabled())
                                continue;
                            if (!choice->isChecked())
                                choice->click();
                            measure(QStringLiteral("page %1, \"%2\" chosen").arg(caption, choice->text()), true);
                            if (const qsizetype now = shownControls(form); now > shown) {
                                shown = now;
                                most = choice;
                            }
                        }
                        if (most && form.isVisible() && !most->isChecked()) {
                            most->click();
                            QCoreApplication::processEvents();
                            last = placementOf(form);
                        }
                    }
                }
            }
            return resultOf(form);
        });
        if (!opened)
            beyond << m_notOpened;
        // The first state tells the fault.
        for (QStringList *seen : {&beyond, &reflowed})
            if (seen->size() > 1)
                *seen = QStringList{seen->front() + QStringLiteral(" (and %1 states after it)").arg(seen->size() - 1)};
        return {beyond, reflowed};
    }

    // The form's size and where its buttons shown lie.
    struct Placement {
        QSize size;
        std::vector<std::pair<QPointer<QAbstractButton>, QPoint>> buttons;
    };
    static Placement placementOf(QWidget &form)
    {
        Placement p{form.size(), {}};
        for (QAbstractButton *b : actionButtonsOf(form))
            if (b->isVisible())
                p.buttons.emplace_back(b, b->mapTo(&form, QPoint()));
        return p;
    }
    // How the form changed between two placements: its size, or a button shown in both that moved.
    static QString movedSince(const Placement &was, const Placement &now)
    {
        if (was.size != now.size)
            return QStringLiteral("the form went from %1 x %2 to %3 x %4")
                .arg(was.size.width())
                .arg(was.size.height())
                .arg(now.size.width())
                .arg(now.size.height());
        for (const auto &[button, at] : was.buttons)
            for (const auto &[still, there] : now.buttons)
                if (button && still == button && there != at)
                    return QStringLiteral("%1 moved from %2,%3 to %4,%5")
                        .arg(textOf(button))
                        .arg(at.x())
                        .arg(at.y())
                        .arg(there.x())
                        .arg(there.y());
        return {};
    }

    template <typename Control>
    static std::vector<QPointer<Control>> guarded(const QList<Control *> &controls)
    {
        return {controls.begin(), controls.end()};
    }

    static qsizetype shownControls(QWidget &form)
    {
        const auto controls = form.findChildren<QWidget *>();
        return std::count_if(controls.begin(), controls.end(), [](const QWidget *w) { return w->isVisible(); });
    }

    // The radio buttons of the form, each group of choices on its own.
    static std::vector<std::vector<QPointer<QRadioButton>>> choicesOf(QWidget &form)
    {
        std::map<QObject *, std::vector<QPointer<QRadioButton>>> groups;
        std::vector<QObject *> order;
        for (QRadioButton *choice : form.findChildren<QRadioButton *>()) {
            QObject *group = choice->group() ? static_cast<QObject *>(choice->group()) : choice->parent();
            if (!groups.count(group))
                order.push_back(group);
            groups[group].push_back(choice);
        }
        std::vector<std::vector<QPointer<QRadioButton>>> choices;
        for (QObject *group : order)
            choices.push_back(groups[group]);
        return choices;
    }
};

TEST(FormSweepList, EveryFormTheProgramMakesIsSweptOrLeftOutByName)
{
    RegisterApplications();
    std::set<QString> swept;
    for (const FormCase &c : sweptForms())
        swept.insert(QString::fromLatin1(c.name));
    for (const mainwindow::FormEntry &form : mainwindow::FormList())
        EXPECT_TRUE(swept.count(form.className) + formsLeftOut().count(form.className) == 1)
            << form.className.toStdString();
}

// Opened the first time the form lies whole on the screen; Escape and the close box are Cancel
// (not on the main window, where they end the program); Enter in an edit presses no button; on
// every page and with every choice that shows more, the form lies whole on the screen.
TEST_P(FormSweep, KeysAndSize)
{
    if (!mainWindow()) {
        QString placed;
        expectCancel("Escape", [](QWidget &form) { QTest::keyClick(focusOf(form), Qt::Key_Escape); }, &placed);
        EXPECT_TRUE(placed.isEmpty()) << "its first opening lies beyond the 1280 x 800 screen: "
                                      << placed.toStdString();
        expectCancel("The close box", [](QWidget &form) { form.close(); });
    }
    const QStringList enter = pressEnterInEachEdit();
    EXPECT_TRUE(enter.isEmpty()) << "Enter in " << enter.join("\n  and in ").toStdString();
    const Use use = useEveryChoice();
    EXPECT_TRUE(use.beyond.isEmpty()) << "beyond the 1280 x 800 screen: " << use.beyond.join("\n  ").toStdString();
    EXPECT_TRUE(use.reflowed.isEmpty()) << "reflows as it is used: " << use.reflowed.join("\n  ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryForm, FormSweep, ::testing::ValuesIn(sweptForms()),
                         [](const ::testing::TestParamInfo<FormCase> &info) { return std::string(info.param.name); });

} // namespace formsweep_test
