// The messages the domain builds raise, in one table.
#pragma once

enum domain_message : int {
  jump_exterior,
  history_outside,
  click_domain,
  fixed_outside,
  no_surface_normal,
  joint_too_close,
  multiple_segment_images,
  arc_centres_differ,
  multiple_point_images,
  no_point_image,
  singular_transform,
  bc_conflict,
  mesh_control_small,
  periodic_surfaces_differ,
  periodic_faces_differ,
  periodic_edges_differ,
  periodic_own_image,
};

const char* domain_text(int message);
