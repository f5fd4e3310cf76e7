#include "display_manager/dialogs/dia_display_manager.h"
namespace dm {
void CDiaDisplayManager::OnAddDisplay() {}
void CDiaDisplayManager::OnImportDisplay() {}
void CDiaDisplayManager::OnManageSets() {}
void CDiaDisplayManager::OnRemove() {}
void CDiaDisplayManager::OnRename() {}
void CDiaDisplayManager::OnClone() {}
void CDiaDisplayManager::ShowInfo(const CString&, UINT) {}
}
