import QtQuick

// The busy animation of the case manager's windows.
AnimatedImage {
    source: loader
    fillMode: Image.PreserveAspectFit
}
