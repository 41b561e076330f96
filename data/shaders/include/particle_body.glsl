// Soft round sprites coloured per vertex; the blend mode is the including shader's.
uniform mat4 dw_Model, dw_View, dw_Proj;

#ifdef VERTEX
in vec3 in_Position;
in vec2 in_UV;
in vec4 in_Color;
out vec2 v_uv;
out vec4 v_color;
out float v_depth;
void main() {
  v_uv = in_UV;
  v_color = in_Color;
  vec4 view = dw_View * dw_Model * vec4(in_Position, 1.0);
  v_depth = view.z;
  gl_Position = dw_Proj * view;
}
#endif

#ifdef FRAGMENT
uniform vec4 _Color, dw_FogColor, dw_FogParams;
uniform sampler2D _MainTex;
in vec2 v_uv;
in vec4 v_color;
in float v_depth;
out vec4 fragColor;
void main() {
  // A puff: dense in the middle, fading to nothing at the rim, with a little lumpiness.
  vec2 p = v_uv * 2.0 - 1.0;
  float r = length(p);
  float lumps = 0.85 + 0.15 * sin(p.x * 7.0 + p.y * 5.0) * sin(p.y * 9.0 - p.x * 3.0);
  float a = smoothstep(1.0, 0.1, r) * lumps;
  vec4 c = _Color * texture(_MainTex, v_uv) * v_color;
  fragColor = vec4(c.rgb, c.a * a);
}
#endif
