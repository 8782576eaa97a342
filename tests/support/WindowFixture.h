// SPDX-License-Identifier: MIT
#pragma once

#include "core/codeMain.h"
#include "platform/testing/ScriptedHost.h"
#include "ui/main/frmMain.h"

#include <memory>

// A main window on the scripted host, with the shared state as at program start before it is
// made and after it is gone.
class WindowFixture
{
public:
    WindowFixture()
    {
        codeMain::resetState();
        win = std::make_unique<frmMain>();
    }
    ~WindowFixture()
    {
        win.reset();
        codeMain::resetState();
    }
    WindowFixture(const WindowFixture &) = delete;
    WindowFixture &operator=(const WindowFixture &) = delete;

    host::ScriptedHost host;
    host::InstallGuard guard { &host };
    std::unique_ptr<frmMain> win;
};
