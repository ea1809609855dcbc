import QtQuick
import Velquist

// The borderless icon button as a toggle; it can show another icon while checked.
IconBorderlessButton {
    id: toggle
    property string checkedGlyph: ""
    property string uncheckedGlyph: ""
    checkable: true
    effectiveGlyph: checked && checkedGlyph.length > 0 ? checkedGlyph
                  : !checked && uncheckedGlyph.length > 0 ? uncheckedGlyph
                  : glyph
}
