import QtQuick
import QtQuick.Window
import "qrc:/"

// The tests' review window with the cookie and certificate tabs over the review's models.
Window {
    objectName: "testReviewModels"
    width: 1100
    height: 1300
    visible: true

    CookieReview {
        objectName: "cookieReview"
        width: parent.width
        height: 650
        reviewModel: quillon.cookieReviewModel
    }

    TlsCertificateReview {
        objectName: "tlsCertificateReview"
        y: 650
        width: parent.width
        height: 650
        reviewModel: quillon.tlsCertificateReviewModel
    }
}
