/*
 * Empty bodies for four display commands: calling them changes nothing.
 */
#include "display_manager/dialogs/dia_display_manager.h"
namespace dm {
void CDiaDisplayManager::OnAddDisplay() {}
void CDiaDisplayManager::OnImportDisplay() {}
void CDiaDisplayManager::OnRename() {}
void CDiaDisplayManager::OnClone() {}
}
