// The frame of the browser's side panels and their popups: a rounded 1 px outline over the
// palette's frame gradient, its lighter top fading into the panel fill by `fadeStop`. The
// corner radius and the fade are each panel's own.
import QtQuick

Rectangle {
    id: frame

    required property ForensicPanelTheme theme
    property real fadeStop: 0.22

    radius: 12
    border.width: 1
    border.color: frame.theme.border
    gradient: Gradient {
        GradientStop { position: 0.0; color: frame.theme.gradientStart }
        GradientStop { position: frame.fadeStop; color: frame.theme.panelBackground }
        GradientStop { position: 1.0; color: frame.theme.gradientEnd }
    }
}
