import QtQuick

// An image preset for smooth display that keeps the picture's aspect ratio.
Image {
    smooth: true
    antialiasing: true
    fillMode: Image.PreserveAspectFit
}
