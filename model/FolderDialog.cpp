#include "model/FolderDialog.h"

#include "model/FolderTree.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/DC.h"

#include <algorithm>
#include <string>

QM_IMPLEMENT_DYNAMIC(CFolderDialog, CDialog, 0xFFFF)

namespace {
constexpr int kPathId = 1001;
constexpr int kFilesId = 1002;
constexpr int kFoldersId = 1003;
constexpr int kProgressId = 1011;
constexpr int kBarEnd = 4096;
constexpr std::uint32_t kUpdateInterval = 200; // ms

CBitmap* g_frames = nullptr;
} // namespace

CFolderDialog::CFolderDialog() : CDialog(kTemplateId) {}
CFolderDialog::~CFolderDialog() = default;

void CFolderDialog::SetAnimationFrames(CBitmap* frames) {
    g_frames = frames;
}

CBitmap* CFolderDialog::GetAnimationFrames() {
    return g_frames;
}

bool CFolderDialog::CreateModeless(CWnd* owner) {
    if (!Create(kTemplateId, owner))
        return false;
    m_hadOwner = GetOwner() != nullptr;
    PlacePicture();
    return true;
}

CRect CFolderDialog::GetPictureRect() const {
    return IsWindow() ? m_picture : CRect();
}

CRect CFolderDialog::ChildRect(const CWnd* child) const {
    CRect r;
    child->GetWindowRect(&r);
    CPoint topLeft(r.left, r.top);
    ScreenToClient(&topLeft);
    return CRect(topLeft.x, topLeft.y, topLeft.x + r.Width(), topLeft.y + r.Height());
}

// The controls grow with the desktop's font, the picture does not: it stands in the middle of
// the room left of the counters and between the path line and the bar. Where that room is too
// small for it, the controls on its right move right, the bar moves down, the path line and
// the bar grow as wide as the window, and the window grows by as much.
void CFolderDialog::PlacePicture() {
    constexpr int kLeft = 8;
    constexpr int kGap = 2;
    CWnd* path = GetDlgItem(kPathId);
    CWnd* bar = GetDlgItem(kProgressId);
    if (path == nullptr || bar == nullptr)
        return;
    const CRect line = ChildRect(path);
    CRect client;
    GetClientRect(&client);
    int right = client.right;
    for (const CWnd* child : Children())
        if (child != path && child != bar)
            right = std::min(right, ChildRect(child).left);
    const int wider = std::max(kLeft + kFrameWidth + kGap - right, 0);
    const int taller = std::max(line.bottom + kGap + kFrameHeight + kGap - ChildRect(bar).top, 0);
    if (wider > 0 || taller > 0) {
        for (CWnd* child : Children()) {
            CRect r = ChildRect(child);
            if (child == path || child == bar)
                child->MoveWindow(r.left, r.top + (child == bar ? taller : 0), r.Width() + wider,
                                  r.Height());
            else
                child->MoveWindow(r.left + wider, r.top, r.Width(), r.Height());
        }
        CRect window;
        GetWindowRect(&window);
        SetWindowPos(nullptr, window.left - wider / 2, window.top - taller / 2,
                     window.Width() + wider, window.Height() + taller, SWP_NOZORDER);
    }
    const int top = line.bottom + (ChildRect(bar).top - line.bottom - kFrameHeight) / 2;
    m_picture = CRect(kLeft, top, kLeft + kFrameWidth, top + kFrameHeight);
}

void CFolderDialog::Reset() {
    if (!IsWindow())
        return;
    lastUpdateTick = 0;
    folderPath.clear();
    filesFound = 0;
    foldersFound = 0;
    filesChanged = 0;
    foldersChanged = 0;
    pathChanged = 0;
    animationStep = 0;
    cancelled = 0;
    SetDlgItemText(kPathId, folderPath);
    SetDlgItemInt(kFilesId, 0, true);
    SetDlgItemInt(kFoldersId, 0, true);
    if (auto* bar = dynamic_cast<CProgressCtrl*>(GetDlgItem(kProgressId))) {
        bar->SetRange(0, kBarEnd);
        bar->SetPos(0);
    }
    DrawFrame(0);
}

void CFolderDialog::Update(CFolderTree* tree) {
    if (m_hadOwner && GetOwner() == nullptr) {
        cancelled = 1;
        return;
    }
    // Elapsed time, so that the tick count's wrap-around does not stop the updates.
    std::uint32_t now = GetTickCount();
    if (now - lastUpdateTick <= kUpdateInterval)
        return;
    lastUpdateTick = now;
    if (!IsWindow())
        return;
    if (pathChanged)
        SetDlgItemText(kPathId, folderPath);
    if (filesChanged)
        SetDlgItemText(kFilesId, std::to_string(filesFound));
    if (foldersChanged)
        SetDlgItemText(kFoldersId, std::to_string(foldersFound));
    if (tree != nullptr) {
        // Without used bytes (an empty volume, or sizes that could not be read) there is no
        // share to show: the bar stays at its start until the final display fills it. In 128
        // bits: found bytes times 4096 leave 64 bits above 4 PiB.
        unsigned __int128 pos = 0;
        if (tree->usedBytes != 0)
            pos = static_cast<unsigned __int128>(tree->scannedBytes) * kBarEnd / tree->usedBytes;
        SetProgress(pos > kBarEnd ? kBarEnd : static_cast<int>(pos));
    }
    filesChanged = 0;
    foldersChanged = 0;
    pathChanged = 0;
    animationStep = (animationStep + 1) & 7;
    if (animationStep & 1)
        return;
    DrawFrame(animationStep / 2);
}

void CFolderDialog::ShowFinal(CFolderTree*) {
    if (!IsWindow())
        return;
    SetDlgItemText(kPathId, folderPath);
    SetDlgItemText(kFilesId, std::to_string(filesFound));
    SetDlgItemText(kFoldersId, std::to_string(foldersFound));
    SetProgress(kBarEnd);
}

void CFolderDialog::OnScanProgress(CFolderTree* tree, const ScanProgress& progress) {
    if (progress.pathChanged) {
        folderPath = progress.path;
        pathChanged = 1;
    }
    if (progress.files != filesFound) {
        filesFound = progress.files;
        filesChanged = 1;
    }
    if (progress.folders != foldersFound) {
        foldersFound = progress.folders;
        foldersChanged = 1;
    }
    Update(tree);
}

void CFolderDialog::OnScanEnd(CFolderTree* tree, const ScanProgress& progress, bool completed) {
    if (completed)
        OnScanProgress(tree, progress);
}

void CFolderDialog::OnCancel() {
    cancelled = 1;
    CDialog::OnCancel();
}

void CFolderDialog::SetProgress(int pos) {
    if (auto* bar = dynamic_cast<CProgressCtrl*>(GetDlgItem(kProgressId)))
        bar->SetPos(pos);
}

void CFolderDialog::DrawFrame(int frame) {
    if (g_frames == nullptr || frame < 0 || frame >= kFrameCount || !g_frames[frame].IsValid())
        return;
    // A first paint still pending would erase the picture right after it was drawn.
    UpdateWindow();
    CDC* dc = GetDC();
    if (dc == nullptr)
        return;
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap* old = memory.SelectObject(&g_frames[frame]);
    dc->BitBlt(m_picture.left, m_picture.top, kFrameWidth, kFrameHeight, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
    memory.DeleteDC();
    ReleaseDC(dc);
}
