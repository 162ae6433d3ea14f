// One cell's local geometry, copied out of the mesh for the numerical code.
#pragma once

class element {
 public:
  element();
  ~element();
  element(const element&) = delete;
  element& operator=(const element&) = delete;
};
