// The margins that leave an A4 landscape page (297 by 210) centred in an area; the 5 pixels
// below the page are left out of the height.
.pragma library

function margins(width, fullHeight) {
    const height = fullHeight - 5
    let scale = width / 297
    if (scale * 210 > height)
        scale = height / 210
    const pageWidth = scale * 297
    const pageHeight = scale * 210
    return {
        width: pageWidth === width ? 0 : Math.trunc((width - pageWidth) / 2),
        height: pageHeight === height ? 0 : Math.trunc((height - pageHeight) / 2)
    }
}
