/*
 * Reduces a page's fixed and sticky boxes to two row counts: the text from script() runs in the
 * page and fromResult() turns its value into a BarCover.
 */
#include "capture/barcover.h"

#include <QVariant>
#include <QVariantMap>

#include <algorithm>

namespace {

// Fixed boxes where they are, sticky ones where their offset makes them stick,
// whatever the page's scroll position.
const QString Script = QStringLiteral(R"((() => {
  const height = window.innerHeight;
  let top = 0, bottom = 0;
  for (const element of document.querySelectorAll('*')) {
    const style = getComputedStyle(element);
    if ((style.position !== 'fixed' && style.position !== 'sticky')
        || style.visibility === 'hidden')
      continue;
    const rect = element.getBoundingClientRect();
    if (rect.width <= 0 || rect.height <= 0 || rect.right <= 0 || rect.left >= window.innerWidth)
      continue;
    const sticky = style.position === 'sticky';
    const upper = (sticky ? parseFloat(style.top) : rect.top) + rect.height;
    if (upper <= height / 2)
      top = Math.max(top, upper);
    const lower = sticky ? height - parseFloat(style.bottom) - rect.height : rect.top;
    if (lower >= height / 2)
      bottom = Math.max(bottom, height - lower);
  }
  return {top: Math.ceil(top), bottom: Math.ceil(bottom)};
})())");

} // namespace

int BarCover::rows() const
{
    // In a view 800 rows high, a fixed header of 60 rows at 0 and a footer of 50 rows at 750 give
    // top 60 and bottom 50, so 110 here.
    return top + bottom;
}

const QString &BarCover::script()
{
    return Script;
}

BarCover BarCover::fromResult(const QVariant &result)
{
    // A missing or non-map result reads as an empty map and gives 0 for both; negative values are
    // raised to 0.
    const QVariantMap map = result.toMap();
    BarCover cover;
    cover.top = std::max(0, map.value(QStringLiteral("top")).toInt());
    cover.bottom = std::max(0, map.value(QStringLiteral("bottom")).toInt());
    return cover;
}
