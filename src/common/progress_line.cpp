// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/progress_line.h"

void ProgressLine::apply(std::string_view text) {
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      line_.clear();
      col_ = 0;
      known_ = true;
      continue;
    }
    if (!known_) continue;
    if (c == '\r') {
      col_ = 0;
    } else if (c < 0x20 || c == 0x7F || col_ >= kLongest) {
      known_ = false;  // a tab, an escape sequence: until the next line break
    } else {
      if (col_ < line_.size())
        line_[col_] = ch;
      else
        line_.push_back(ch);
      ++col_;
    }
  }
}

// The whole line, and the cursor back where the texts left it.
std::string_view ProgressLine::render() {
  out_.assign(1, '\r');
  out_ += line_;
  if (col_ < line_.size()) {
    out_ += '\r';
    out_.append(line_, 0, col_);
  }
  return out_;
}

std::string_view ProgressLine::progress(std::string_view text, std::uint64_t now_us) {
  bool plain = known_ && col_ + text.size() < kLongest;
  for (std::size_t i = 0; plain && i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    plain = c == '\r' || (c >= 0x20 && c != 0x7F);
  }
  if (!plain) {  // written as it is, after what is held
    std::string both(pending());
    both += text;
    out_ = std::move(both);
    apply(text);
    return out_;
  }
  apply(text);
  if (shown_once_ && now_us - last_ < interval_) {
    held_ = true;
    return {};
  }
  shown_once_ = true;
  last_ = now_us;
  held_ = false;
  return render();
}

std::string_view ProgressLine::pending() {
  if (!held_) return {};
  held_ = false;
  return render();
}

void ProgressLine::written(std::string_view text) { apply(text); }
