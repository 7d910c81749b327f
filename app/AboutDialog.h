// CAboutDialog: the about box (dialog template 102): the program's icon, its name and version,
// and OK. It does nothing but close.
#pragma once

#include "platform/Dialog.h"

class CAboutDialog : public CDialog {
    QM_DECLARE_DYNAMIC(CAboutDialog)
public:
    CAboutDialog();
    ~CAboutDialog() override;
};
