pragma Singleton
import QtQuick

// Glyphs of the Material Icons font used by the views.
QtObject {
    readonly property string sidebar: "\uf114"
    readonly property string language: "\ue894"
    readonly property string globe: "\ue80b"
    readonly property string moon: "\ue51c"
    readonly property string sun: "\ue518"
    readonly property string infoCircle: "\ue88f"
    readonly property string menu: "\ue5d2"
    readonly property string information: "\ue88e"
    readonly property string success: "\ue86c"
    readonly property string warning: "\ue002"
    readonly property string error: "\ue000"
    // Message box glyphs.
    readonly property string uploadError: "\ue000"
    readonly property string helpCircle: "\ue887"

    // The glyph of a key of this set ("helpCircle"); none for a key it lacks.
    function glyph(key: string): string {
        switch (key) {
        case "sidebar": return sidebar;
        case "language": return language;
        case "globe": return globe;
        case "moon": return moon;
        case "sun": return sun;
        case "menu": return menu;
        case "uploadError": return uploadError;
        case "helpCircle": return helpCircle;
        case "infoCircle": return infoCircle;
        case "information": return information;
        case "success": return success;
        case "warning": return warning;
        case "error": return error;
        default: return "";
        }
    }
}
