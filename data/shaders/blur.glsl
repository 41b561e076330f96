// Separable Gaussian blur of "_MainTex": pass 0 across, pass 1 down. "blurSize" is the tap
// spacing in texture coordinates (1.66 / width gives a soft blur of about five texels).
#pragma passes 2
#pragma property _MainTex texture black
#pragma property blurSize float 0.0065

uniform mat4 dw_Model, dw_View, dw_Proj;

#pragma include quad_vertex

#ifdef FRAGMENT
uniform sampler2D _MainTex;
uniform float blurSize;
in vec2 v_uv;
out vec4 fragColor;
void main() {
#if PASS == 0
  vec2 step = vec2(blurSize, 0.0);
#else
  vec2 step = vec2(0.0, blurSize);
#endif
  // Binomial weights (1 6 15 20 15 6 1) / 64 over seven texels, fetched as five: the texels at
  // 1 and 2 steps share one bilinear fetch between them (weight 21, at 27/21 steps).
  vec4 c = texture(_MainTex, v_uv) * 20.0;
  c += (texture(_MainTex, v_uv + step * 1.285714) + texture(_MainTex, v_uv - step * 1.285714)) * 21.0;
  c += (texture(_MainTex, v_uv + 3.0 * step) + texture(_MainTex, v_uv - 3.0 * step));
  fragColor = c / 64.0;
}
#endif
