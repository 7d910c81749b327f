#include "view/FolderView.h"

// Placeholder until the status text lands.
void CFolderView::UpdateTitle() {}
