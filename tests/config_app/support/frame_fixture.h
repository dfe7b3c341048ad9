#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "app/radio_desk_app.h"
#include "app/ui_parts.h"
#include "foundation/app_paths.h"
#include "hub/message_hub.h"
#include "services/radio_core/radio_core_library.h"
#include "ui/pages/config/dev_config_view.h"
#include "ui/pages/connect/connect_view.h"
#include "ui/panes/device_tree/device_dlg.h"
#include "ui/panes/terminal/output_dlg.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/ui_registries.h"
#include "ui_test_support.h"

// Waits for a condition while the event loop runs (deliveries from workers
// included); false when it did not hold within ms.
inline bool WaitFor(const std::function<bool()>& done, int ms = 5000)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// The whole program: texts from a copy of the shipped configuration (so the
// language can change), its own settings store, the real RadioCore, the frame.
class FrameTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    CConfigDocument texts;
    CMessageHub hub;
    CMessenger messenger { hub.Dispatcher(), texts };
    MessageRecorder boxes;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<CRadioDeskApp> app;
    CRadioCoreLibrary radioCore;
    std::unique_ptr<CMainFrame> frame;
    int restarts = 0;

    void SetUp() override
    {
        const QString config = dir.filePath(QStringLiteral("config.xml"));
        ASSERT_TRUE(QFile::copy(GetProgramDir() + QStringLiteral("config.xml"), config));
        QFile::setPermissions(config, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(texts.Load(config.toStdString(), GetProgramDir().toStdString()));
        messenger.SetSink(&boxes);
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        app = std::make_unique<CRadioDeskApp>(hub, texts, messenger, settings.get());
        app->SetRestarter([this] {
            ++restarts;
            return true;
        });
        CreateFrame();
    }

    void TearDown() override
    {
        if (frame && !frame->IsClosed())
            frame->close();
        frame.reset();
        // The library outlives each test (a program's run ends by unloading it):
        // remote modules left registered would make a later search skip them as known.
        radioCore.DeleteAllRemoteDev();
        radioCore.DisConnectDev();
    }

    void CreateFrame(const std::function<void(CMainFrame&)>& beforeCreate = {})
    {
        CRadioDeskApp::InstallControllers(hub, radioCore, texts, messenger);
        frame = std::make_unique<CMainFrame>();
        CUiRegistries parts { frame->Tools(), frame->Pages() };
        RegisterUiParts(parts);
        if (beforeCreate)
            beforeCreate(*frame);
        ASSERT_TRUE(frame->Create(*app));
    }

    QString T(const char* key) const { return texts.GetText(key); }
    CConnectView* ConnectPage() const { return frame->WindowAs<CConnectView>(WND_CONNECT); }
    CDevConfigView* ConfigPage() const { return frame->WindowAs<CDevConfigView>(WND_CONFIG); }
    CDeviceDlg* DeviceTree() const { return frame->WindowAs<CDeviceDlg>(WND_DEVICE); }
    COutputDlg* Terminal() const { return frame->WindowAs<COutputDlg>(WND_OUTPUT); }
};
