#pragma once
// Pages over a system tab control whose selectors are drawn as buttons. Only
// the active page is shown; a change started on the selectors asks
// OnChanging first.
#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"

class TPageControl;

class TTabSheet : public TControl {
 public:
  TTabSheet(TPageControl* pages, std::string name, const std::string& caption);
};

class TPageControl : public TControl {
 public:
  TPageControl(TControl* parent, std::string name, TBounds bounds);

  // Called by each new page.
  void AddPage(TTabSheet* page, const std::string& caption);
  int PageCount() const noexcept { return static_cast<int>(pages_.size()); }
  TTabSheet* Page(int index) const { return pages_.at(static_cast<size_t>(index)); }
  int ActivePageIndex() const noexcept { return active_; }
  void SetActivePageIndex(int index);

  std::function<void(bool& allow_change)> OnChanging;

 protected:
  LRESULT Notify(const NMHDR& header) override;
  void Resized() override;

 private:
  void PlacePages();

  std::vector<TTabSheet*> pages_;
  int active_ = -1;
};
