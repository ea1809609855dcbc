import QtQuick
import Velquist

// The sixth-level heading: small, semi-bold.
Text {
    color: Theme.primaryText
    font.pixelSize: 16
    font.weight: Font.DemiBold
}
