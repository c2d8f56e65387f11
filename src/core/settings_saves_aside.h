#pragma once

#include <QObject>

#include <memory>

namespace costrel::os {
class SettingsWriter;
}

namespace costrel::core {

// The program's settings and alias files saved off the window's thread for the whole run (see
// os::SettingsWriter): a save that fails is shown once with its reason, on the window's thread, and the
// end of the run waits for the saves still going out and shows any that failed.
class SettingsSavesAside : public QObject {
    Q_OBJECT
public:
    SettingsSavesAside();
    ~SettingsSavesAside() override;

private:
    void showFailures();

    std::unique_ptr<os::SettingsWriter> writer_;
};

} // namespace costrel::core
