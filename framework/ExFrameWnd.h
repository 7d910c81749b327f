// CExFrameWnd: a top-level frame that creates itself in one call from one resource number
// (icon, menu and accelerators), has a plain client area, arranges its children in equal
// columns whenever one comes or goes, and publishes its position through the event hub:
// it provides "MainFrame Pos" and, once "MainFrame Create" was notified, notifies
// "MainFrame Move" on every change of its position or size.
#pragma once

#include "platform/FrameWnd.h"

#include <cstdint>
#include <initializer_list>

class CEvent;

class CExFrameWnd : public CFrameWnd {
    QM_DECLARE_DYNAMIC(CExFrameWnd)
public:
    CExFrameWnd();
    ~CExFrameWnd() override;

    // Creates and (with `show`) shows the window; a failure is not reported.
    virtual void CreateFrame(const char* className, const char* title, UINT resourceId,
                             CWnd* parent, bool show);

    bool PreCreateWindow(CREATESTRUCT& cs) override;
    void RecalcLayout(bool notify = true) override;
    int OnCreate(CREATESTRUCT* cs) override;
    void OnParentNotify(UINT message, LPARAM lParam) override;
    void OnWindowPosChanged(WINDOWPOS* wp) override;

    // Hub callbacks.
    static void OnMainFrameCreate(void* owner, CEvent* event, void* argument);
    // Answers a new CRect (the caller frees it): the window rectangle, or zeros without one.
    static std::intptr_t GetFramePos(void* owner, CEvent* event);

    bool IsLayoutInProgress() const { return m_bInRecalcLayout; }

protected:
    // Places the children other than `skip` side by side in equal columns of the client width,
    // from row `top`, `height` high, in their z-order.
    void ArrangeColumns(std::int32_t top, std::int32_t height, const CWnd* skip);
    // The same, leaving out every child of `skip` (null entries are passed over).
    void ArrangeColumns(std::int32_t top, std::int32_t height,
                        std::initializer_list<const CWnd*> skip);

    CEvent* moveEvent = nullptr;
    // The child whose end is being told of, while the columns are arranged for the others.
    CWnd* leavingChild = nullptr;
};
