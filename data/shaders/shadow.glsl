// Darkens the middle of "_MainTex": the ground right under a reflection probe, seen in its
// downward cube face, is in the shade of whatever carries the probe.
#pragma property _MainTex texture black
#pragma property _Strength float 0.5

uniform mat4 dw_Model, dw_View, dw_Proj;

#pragma include quad_vertex

#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform float _Strength;
in vec2 v_uv;
out vec4 fragColor;
void main() {
  float r = length(v_uv - 0.5) * 2.0;
  vec4 c = texture(_MainTex, v_uv);
  fragColor = vec4(c.rgb * mix(1.0 - _Strength, 1.0, clamp(r, 0.0, 1.0)), c.a);
}
#endif
