// Colour times texture, no lighting (screens, skies, markers).
#pragma property _Color color 1 1 1 1
#pragma property _MainTex texture white

uniform mat4 dw_Model, dw_View, dw_Proj;

#ifdef VERTEX
in vec3 in_Position;
in vec2 in_UV;
in vec4 in_Color;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = in_UV;
  v_color = in_Color;
  gl_Position = dw_Proj * dw_View * dw_Model * vec4(in_Position, 1.0);
}
#endif

#ifdef FRAGMENT
uniform vec4 _Color;
uniform sampler2D _MainTex;
in vec2 v_uv;
in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = _Color * texture(_MainTex, v_uv) * v_color; }
#endif
