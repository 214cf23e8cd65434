// The callback through which a control reports that the user changed its value.
#pragma once

#include <cstdint>

class CControl;
class CDrawContext;

class CControlListener {
public:
    virtual ~CControlListener() = default;
    virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
    // A click with Shift, Control or Alt held; answering 0 lets it go on as a plain click.
    virtual int32_t controlModifierClicked(CDrawContext*, CControl*, int32_t) { return 0; }
};
