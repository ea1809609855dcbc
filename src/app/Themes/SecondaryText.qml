import QtQuick
import Velquist

// Muted text for hints and status lines.
Text {
    color: Theme.secondaryText
    font.pixelSize: 13
}
