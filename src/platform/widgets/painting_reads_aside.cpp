/*
 * At each read aside, this steps a LongWork that the first such read creates.
 */
#include "platform/widgets/painting_reads_aside.h"

namespace costrel::widgets {

PaintingReadsAside::PaintingReadsAside()
    : aside_([this] {
          if (!reading_)
              reading_.emplace();
          reading_->step();
      })
{
}

} // namespace costrel::widgets
