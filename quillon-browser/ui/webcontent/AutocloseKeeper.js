// The page-shot options dialog writes the choice of closing the acquisition when done as
// its OK is pressed. A run that ends before its capture starts puts back the value the
// dialog found, or a later, unrelated capture would end the acquisition.
.pragma library

function keep(controller) {
    const before = controller.autoclose
    return {
        restore: function() {
            controller.autoclose = before
        }
    }
}
