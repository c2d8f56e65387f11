#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace costrel::data {
class TEstimateData;
}

namespace costrel::core {

class TMainScreen;
class StartupServices;
class SettingsSavesAside;

// The splash window shown while the forms are created.
class TOpeningScreen : public QWidget {
    Q_OBJECT
public:
    explicit TOpeningScreen(QWidget* owner = nullptr);
};

// The program's entry: builds the whole user interface before any database is touched (the splash,
// then the main window, the data module and every dialog and report form, each once for the whole
// run), then runs the message loop; the main window's start-up timer does the real start.
class ProgramEntry {
public:
    explicit ProgramEntry(StartupServices& services);
    ~ProgramEntry();
    ProgramEntry(const ProgramEntry&) = delete;
    ProgramEntry& operator=(const ProgramEntry&) = delete;

    // The class names of the 36 forms, in the order they are created.
    static const QStringList& formOrder();

    // Runs before each form is constructed, with its number (1 to 36) and class name; an exception
    // thrown from it counts as a failed construction (tests).
    std::function<void(int number, const QString& className)> BeforeCreate;

    // Title, splash, the 36 forms in one guarded block ("CreateForm error" when one fails: the
    // forms after it are not created, and the splash is removed). The splash of a whole creation
    // stays until the main window is on the screen.
    void createForms();
    // Shows the main window and runs the message loop until it closes; returns 0.
    int run();

    TMainScreen* mainScreen() const { return main_.get(); }
    data::TEstimateData* dataModule() const { return data_.get(); }
    // A created form by class name; nullptr when it was not created.
    QObject* form(const QString& className) const;
    int createdCount() const;
    // The splash while it is up; nullptr before and after.
    TOpeningScreen* splash() const { return splash_.get(); }

private:
    void createForm(int number, const QString& className);
    bool createWiredForm(const QString& className);
    void createHoursEditor();
    void createPlainForm(const QString& className);
    void putSplashAway();

    StartupServices& services_;
    // Made first and ended last: every form's settings go out through it.
    std::unique_ptr<SettingsSavesAside> settingsSaves_;
    std::unique_ptr<TOpeningScreen> splash_;
    std::unique_ptr<TOpeningScreen> spentSplash_; // hidden
    std::unique_ptr<TMainScreen> main_;
    std::unique_ptr<data::TEstimateData> data_;
    std::vector<std::unique_ptr<QObject>> forms_;
};

} // namespace costrel::core
