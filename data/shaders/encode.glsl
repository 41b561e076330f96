// RGBM encoding of a high-dynamic-range image into 8-bit RGBA: rgb / (6 a), with a the
// smallest multiplier that fits. Pass 0 takes gamma-space input, pass 1 linear input (turned
// to gamma first, so both store the same perceptual steps).
#pragma passes 2
#pragma property _MainTex texture black

uniform mat4 dw_Model, dw_View, dw_Proj;

#pragma include quad_vertex

#ifdef FRAGMENT
uniform sampler2D _MainTex;
in vec2 v_uv;
out vec4 fragColor;
void main() {
  vec3 c = max(texture(_MainTex, v_uv).rgb, vec3(0.0));
#if PASS == 1
  c = pow(c, vec3(1.0 / 2.2));
#endif
  float m = clamp(max(max(c.r, c.g), max(c.b, 1e-6)) / 6.0, 0.0, 1.0);
  m = ceil(m * 255.0) / 255.0;
  fragColor = vec4(c / (m * 6.0), m);
}
#endif
