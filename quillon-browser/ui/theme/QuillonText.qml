// The base text of the browser's screens: small type, elided on the right; callers set the colour.
import QtQuick

Text {
    elide: Text.ElideRight
    font.pointSize: 8
}
