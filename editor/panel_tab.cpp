// The tab tells the editor which panel to show; it is no parameter, so no edit gesture.
#include "editor/panel_tab.h"

#include "kit/gui_editor.h"

void CPanelTab::mouse(CDrawContext* context, CPoint&, int32_t buttons) {
    if (!mouseEnabled) return;
    if ((buttons & kModifierKeys) && listener &&
        listener->controlModifierClicked(context, this, buttons) != 0)
        return;
    if (!(buttons & kLButton)) return;
    if (AEffGUIEditor* editor = getEditor()) editor->setParameter(tag, 1.0f);
}
